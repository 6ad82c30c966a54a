#pragma once
// Sound in virtual time: the recording output plays as much as the virtual
// clock moved, in slices shorter than one output buffer, and before each
// slice the mixing thread settles (it has refilled whatever was played and
// picked up the sounds started). So the recording holds what a real device
// would have played, the same on every run.
#include <cstdint>

#include "platform/headless/RecordingWaveOutput.h"
#include "sound/AudioDevice.h"

namespace kestrel::app {

class HeadlessAudio {
  public:
    // `startMs`: the virtual time at which the output opened.
    HeadlessAudio(sound::AudioDevice& device, platform::RecordingWaveOutput& output, int32_t startMs)
        : device_(device), output_(output), playedToMs_(startMs) {}

    // Plays the output up to virtual time `nowMs`.
    void advanceTo(int32_t nowMs);
    int64_t playedMs() const { return playedMs_; }

  private:
    sound::AudioDevice& device_;
    platform::RecordingWaveOutput& output_;
    int32_t playedToMs_;
    int64_t playedMs_ = 0;
};

} // namespace kestrel::app
