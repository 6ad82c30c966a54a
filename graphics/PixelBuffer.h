#pragma once
// Owned, zero-filled pixel memory. Allocation can fail (null buffer); the total
// held by all buffers can be capped, as a handheld's memory is, so that running
// out is an ordinary, testable event.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kestrel::graphics {

class PixelBuffer {
  public:
    PixelBuffer() = default;
    // `bytes` zero-filled bytes, or an empty buffer when the memory is not
    // available (over the cap, or the allocator failed). 0 bytes gives an
    // empty buffer.
    static PixelBuffer allocate(size_t bytes);
    // Pixel memory for an image: as allocate(), and empty when the image
    // fault site (platform/FaultInjection.h) fails this call.
    static PixelBuffer allocateImage(size_t bytes);

    uint8_t* data() const { return data_.get(); }
    size_t size() const { return data_ ? size_ : 0; }
    explicit operator bool() const { return data_ != nullptr; }

  private:
    struct Release {
        size_t size;
        void operator()(uint8_t* p) const;
    };
    PixelBuffer(uint8_t* p, size_t bytes) : data_(p, Release{bytes}), size_(bytes) {}
    std::unique_ptr<uint8_t, Release> data_{nullptr, Release{0}};
    size_t size_ = 0;
};

// The most bytes all pixel buffers together may hold (default: no cap).
void setPixelMemoryLimit(size_t bytes);
size_t pixelMemoryLimit();
// Bytes held by live pixel buffers.
size_t pixelMemoryInUse();

} // namespace kestrel::graphics
