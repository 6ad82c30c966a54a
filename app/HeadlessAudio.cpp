#include "app/HeadlessAudio.h"

#include <algorithm>
#include <chrono>

namespace kestrel::app {

namespace {

// A slice is a small part of an output buffer (1536 frames, about 70 ms at
// 22050 Hz), so that a refill always comes before its buffer is needed.
constexpr int32_t kSliceMs = 10;

// How long (real time) the mixing thread may take to refill.
constexpr auto kRefillWait = std::chrono::milliseconds(1000);
// How long to wait for the last buffer of a sound that just ended, which the
// mixing thread may be writing right now.
constexpr auto kLastBufferWait = std::chrono::milliseconds(20);

} // namespace

bool HeadlessAudio::anyChannelPlaying() {
    for (int32_t channel = 1; channel <= 8; ++channel)
        if (device_.isPlaying(channel)) return true;
    return false;
}

void HeadlessAudio::letMixerCatchUp() {
    if (!device_.isOpen()) return;
    const auto deadline = std::chrono::steady_clock::now() + kRefillWait;
    for (;;) {
        const size_t queued = output_.queuedBuffers();
        if (queued >= 2) break; // both buffers are with the output
        if (!anyChannelPlaying()) {
            if (wasPlaying_) output_.waitForQueued(queued + 1, kLastBufferWait);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        output_.waitForQueued(2, std::chrono::milliseconds(1));
    }
    wasPlaying_ = anyChannelPlaying();
}

void HeadlessAudio::advanceTo(int32_t nowMs) {
    int32_t due = static_cast<int32_t>(static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(playedToMs_));
    while (due > 0) {
        letMixerCatchUp();
        const int32_t slice = std::min(due, kSliceMs);
        output_.advanceMs(static_cast<uint32_t>(slice));
        playedToMs_ += slice;
        playedMs_ += slice;
        due -= slice;
    }
}

} // namespace kestrel::app
