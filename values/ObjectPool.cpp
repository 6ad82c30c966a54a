#include "values/ObjectPool.h"

#include <cstdlib>
#include <cstring>

#include "platform/FaultInjection.h"
#include "values/OutOfMemory.h"

namespace kestrel::values {

static_assert(ObjectPool::kSlotBytes % ObjectPool::kSlotAlignment == 0, "every slot must stay aligned");
static_assert(ObjectPool::kSlotBytes >= sizeof(void*), "a free slot holds a link");

namespace detail {
constinit GlobalPool globalPool;
} // namespace detail

ObjectPool::~ObjectPool() {
    if (liveCount_ == 0) {
        for (int32_t i = 0; i < chunkCount_; ++i) {
#if KESTREL_POOL_POISONING
            ASAN_UNPOISON_MEMORY_REGION(chunks_[i], kChunkBytes);
#endif
            std::free(chunks_[i]);
        }
        std::free(static_cast<void*>(chunks_));
    }
    // With slots still out the chunks and the array that reaches them stay, so
    // a later release finds valid memory and leak checkers see them reachable.
}

void ObjectPool::addChunk() {
    if (chunkCount_ == chunkCapacity_) {
        const int32_t capacity = chunkCapacity_ == 0 ? 8 : chunkCapacity_ * 2;
        void* grown =
            std::realloc(static_cast<void*>(chunks_), sizeof(std::byte*) * static_cast<std::size_t>(capacity));
        if (grown == nullptr) outOfMemory();
        chunks_ = static_cast<std::byte**>(grown);
        chunkCapacity_ = capacity;
    }
    // An injected fault stands for malloc answering null.
    auto* chunk = platform::injectedFailure(platform::FaultSite::PoolChunk)
                      ? nullptr
                      : static_cast<std::byte*>(std::malloc(kChunkBytes));
    if (chunk == nullptr) outOfMemory();
    // A recognisable fill makes reads of never-written slot bytes stand out.
    std::memset(chunk, 0xAB, kChunkBytes);
    chunks_[chunkCount_++] = chunk;

    // Thread the slots in address order, the last one ending the free list.
    FreeSlot* next = freeHead_;
    for (int i = kSlotsPerChunk - 1; i >= 0; --i) {
        next = ::new (chunk + static_cast<std::size_t>(i) * kSlotBytes) FreeSlot{next};
    }
    freeHead_ = next;
#if KESTREL_POOL_POISONING
    ASAN_POISON_MEMORY_REGION(chunk, kChunkBytes);
    for (int i = 0; i < kSlotsPerChunk; ++i) {
        ASAN_UNPOISON_MEMORY_REGION(chunk + static_cast<std::size_t>(i) * kSlotBytes, sizeof(FreeSlot));
    }
#endif
}

} // namespace kestrel::values
