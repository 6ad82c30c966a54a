#pragma once
// Sound in virtual time: the recording output plays as much as the virtual
// clock moved, in slices shorter than one output buffer, and the device
// mixes on this thread, with no mixing thread, at fixed points: before the
// first slice (taking every sound started since the last call together) and
// after each slice (refilling what it played, as a real device's thread
// would at once). So the recording holds what a real device would have
// played, the same on every run.
#include <cstdint>
#include <memory>

#include "platform/headless/RecordingWaveOutput.h"
#include "sound/AudioDevice.h"

namespace kestrel::app {

class HeadlessAudio {
  public:
    // The audio device of a headless run, playing through `output`: it
    // mixes only when advanceTo lets it.
    static std::unique_ptr<sound::AudioDevice> openDevice(std::unique_ptr<platform::WaveOutput> output,
                                                          uint32_t requestedRate, bool stereo);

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
