#pragma once
// Bytes from the C heap whose allocation may fail. Sample data comes from
// outside input in any size, so running out of memory is a result to report,
// not a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace kestrel::sound {

class SampleBuffer {
  public:
    SampleBuffer() = default;
    ~SampleBuffer() { std::free(data_); }
    SampleBuffer(SampleBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), sizeBytes_(std::exchange(other.sizeBytes_, 0)) {}
    SampleBuffer& operator=(SampleBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(sizeBytes_, other.sizeBytes_);
        return *this;
    }
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;

    // Replaces the contents with `sizeBytes` uninitialised bytes. False when
    // the memory is not available; the buffer is empty then.
    bool allocate(size_t sizeBytes) {
        std::free(data_);
        data_ = nullptr;
        sizeBytes_ = 0;
        if (sizeBytes == 0) return true;
        data_ = static_cast<uint8_t*>(std::malloc(sizeBytes));
        if (data_ == nullptr) return false;
        sizeBytes_ = sizeBytes;
        return true;
    }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return sizeBytes_; }

  private:
    uint8_t* data_ = nullptr;
    size_t sizeBytes_ = 0;
};

} // namespace kestrel::sound
