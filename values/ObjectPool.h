#pragma once
// The allocator of small value objects and short text buffers: fixed slots cut
// from chunks of 100, handed out and taken back in constant time, most recently
// released first. Slots never go back to the heap while the pool lives.
//
// Slot size: 64 bytes. On a 64-bit build the pooled classes measure up to 64
// bytes (an object header is 16: vtable pointer, type code, reference count;
// the map-based property list adds a 48-byte std::map). Every pooled class
// keeps a static_assert(fitsPoolSlot<T>) beside its definition.
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_POOL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_POOL_POISONING 1
#endif
#endif
#if KESTREL_POOL_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace kestrel::values {

class ObjectPool {
  public:
    static constexpr std::size_t kSlotBytes = 64;
    static constexpr int kSlotsPerChunk = 100;
    static constexpr std::size_t kChunkBytes = kSlotBytes * kSlotsPerChunk;
    static constexpr std::size_t kSlotAlignment = alignof(std::max_align_t);

    // No chunk yet: the first is made by the first allocate().
    constexpr ObjectPool() noexcept = default;
    // Frees the chunks when no slot is out; otherwise leaves them to the
    // operating system (a live object may still be released later).
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // A free slot of kSlotBytes. `usedBytes` only matters in sanitized builds,
    // where the rest of the slot stays unaddressable. Out of memory: outOfMemory().
    void* allocate(std::size_t usedBytes = kSlotBytes);
    // Gives a slot from allocate() back; it is the next one handed out.
    void release(void* slot) noexcept;

    int32_t liveCount() const { return liveCount_; }
    int32_t chunkCount() const { return chunkCount_; }

  private:
    struct FreeSlot {
        FreeSlot* next;
    };
    void addChunk();

    FreeSlot* freeHead_ = nullptr;
    int32_t liveCount_ = 0;
    int32_t chunkCount_ = 0;
    int32_t chunkCapacity_ = 0;
    std::byte** chunks_ = nullptr;
};

template <class T>
inline constexpr bool fitsPoolSlot = sizeof(T) <= ObjectPool::kSlotBytes && alignof(T) <= ObjectPool::kSlotAlignment;

namespace detail {
// The process-wide pool lives in storage that is never destroyed, so values
// held by static objects can be released at any point of program exit.
union GlobalPool {
    ObjectPool pool;
    constexpr GlobalPool() noexcept : pool() {}
    ~GlobalPool() {}
};
extern GlobalPool globalPool;
} // namespace detail

// The one pool all value classes use.
inline ObjectPool& objectPool() { return detail::globalPool.pool; }

// Base for classes whose objects come from the global pool: `new T` takes a
// slot and the deleting destructor gives it back. A derived class larger than a
// slot falls back to the general heap.
struct PoolAllocated {
    static void* operator new(std::size_t size) {
        if (size > ObjectPool::kSlotBytes) return ::operator new(size);
        return objectPool().allocate(size);
    }
    static void operator delete(void* object, std::size_t size) noexcept {
        if (object == nullptr) return;
        if (size > ObjectPool::kSlotBytes) {
            ::operator delete(object);
            return;
        }
        objectPool().release(object);
    }
};

inline void* ObjectPool::allocate(std::size_t usedBytes) {
    if (freeHead_ == nullptr) [[unlikely]] {
        addChunk();
    }
    FreeSlot* slot = freeHead_;
    freeHead_ = slot->next;
    ++liveCount_;
#if KESTREL_POOL_POISONING
    ASAN_POISON_MEMORY_REGION(slot, kSlotBytes);
    ASAN_UNPOISON_MEMORY_REGION(slot, usedBytes < kSlotBytes ? usedBytes : kSlotBytes);
#else
    static_cast<void>(usedBytes);
#endif
    return slot;
}

inline void ObjectPool::release(void* slot) noexcept {
#if KESTREL_POOL_POISONING
    // Only the link word stays addressable: a use after release is reported.
    ASAN_POISON_MEMORY_REGION(slot, kSlotBytes);
    ASAN_UNPOISON_MEMORY_REGION(slot, sizeof(FreeSlot));
#endif
    freeHead_ = ::new (slot) FreeSlot{freeHead_};
    --liveCount_;
}

} // namespace kestrel::values
