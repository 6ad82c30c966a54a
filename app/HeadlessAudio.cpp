#include "app/HeadlessAudio.h"

#include <algorithm>

namespace kestrel::app {

namespace {

// A slice is a small part of an output buffer (1536 frames, about 70 ms at
// 22050 Hz), so that a refill always comes before its buffer is needed.
constexpr int32_t kSliceMs = 10;

} // namespace

std::unique_ptr<sound::AudioDevice> HeadlessAudio::openDevice(std::unique_ptr<platform::WaveOutput> output,
                                                              uint32_t requestedRate, bool stereo) {
    return std::make_unique<sound::AudioDevice>(std::move(output), requestedRate, stereo, sound::Mixing::OnRequest);
}

void HeadlessAudio::advanceTo(int32_t nowMs) {
    int32_t due = static_cast<int32_t>(static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(playedToMs_));
    device_.mixDue();
    while (due > 0) {
        const int32_t slice = std::min(due, kSliceMs);
        output_.advanceMs(static_cast<uint32_t>(slice));
        device_.mixDue();
        playedToMs_ += slice;
        playedMs_ += slice;
        due -= slice;
    }
}

} // namespace kestrel::app
