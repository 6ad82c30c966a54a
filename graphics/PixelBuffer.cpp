/*
 * Counts the bytes of live buffers in gInUse: allocate adds a buffer's size once calloc succeeds,
 * and the buffer's deleter subtracts the same size when it frees the memory.
 */
#include "graphics/PixelBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

#include "platform/FaultInjection.h"

namespace kestrel::graphics {

namespace {
std::atomic<size_t> gLimit{std::numeric_limits<size_t>::max()};
std::atomic<size_t> gInUse{0};
} // namespace

void PixelBuffer::Release::operator()(uint8_t* p) const {
    std::free(p);
    gInUse -= size;
}

PixelBuffer PixelBuffer::allocate(size_t bytes) {
    if (bytes == 0) return {};
    // The min stops the subtraction wrapping when the limit is set below what is held: limit 100
    // with 150 in use leaves 0 bytes.
    if (bytes > gLimit.load() - std::min(gLimit.load(), gInUse.load())) return {};
    auto* p = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (p == nullptr) return {};
    gInUse += bytes;
    return PixelBuffer(p, bytes);
}

PixelBuffer PixelBuffer::allocateImage(size_t bytes) {
    if (bytes != 0 && platform::injectedFailure(platform::FaultSite::ImageCreation)) return {};
    return allocate(bytes);
}

void setPixelMemoryLimit(size_t bytes) { gLimit = bytes; }
size_t pixelMemoryLimit() { return gLimit; }
size_t pixelMemoryInUse() { return gInUse; }

} // namespace kestrel::graphics
