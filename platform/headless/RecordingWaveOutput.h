#pragma once
// The headless wave output: no sound card, buffers are played as the caller
// lets virtual time pass. What was played (silence while nothing was queued)
// is kept and can be written to a WAV file.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/WaveOutput.h"

namespace kestrel::platform {

class RecordingWaveOutput final : public WaveOutput {
  public:
    // `formats` are the capability bits it reports; `devices` how many
    // devices it has (all alike).
    explicit RecordingWaveOutput(uint32_t formats = kAllFormats8Bit, uint32_t devices = 1);
    RecordingWaveOutput(const RecordingWaveOutput&) = delete;
    RecordingWaveOutput& operator=(const RecordingWaveOutput&) = delete;

    uint32_t formats() const override { return formats_; }
    uint32_t deviceCount() const override { return devices_; }
    bool open(uint32_t device, const WaveFormat& format, BufferDone onBufferDone) override;
    void write(WaveBuffer& buffer) override;
    void reset() override;
    void close() override;

    // Plays `frames` frames: takes them from the queued buffers in order,
    // silence when the queue is empty, and reports each buffer used up. Does
    // nothing while closed.
    void play(uint64_t frames);
    // Plays the frames of `ms` milliseconds at the open rate; fractions of a
    // frame carry over to the next call.
    void advanceMs(uint32_t ms);
    // Waits (in real time, at most `timeout`) until at least `count` buffers
    // are queued; true when they are.
    bool waitForQueued(size_t count, std::chrono::milliseconds timeout);

    size_t queuedBuffers();
    uint64_t buffersPlayed();
    WaveFormat format();
    // Whether what is played is kept (the default); a run that writes no
    // recording plays without keeping, in constant memory.
    void setKeeping(bool keeping) { keeping_ = keeping; }
    // Everything played since open while keeping, 8-bit unsigned PCM in the open format.
    std::vector<uint8_t> recording();
    // Writes the recording as a WAV file; false when the file cannot be written.
    bool writeWav(const std::filesystem::path& path);

  private:
    const uint32_t formats_;
    const uint32_t devices_;
    BufferDone onBufferDone_;
    std::mutex mutex_; // the mixing thread writes while the caller plays
    std::condition_variable queued_;
    bool open_ = false;
    WaveFormat format_{};
    std::deque<WaveBuffer*> queue_;
    uint32_t headOffset_ = 0;
    uint64_t buffersPlayed_ = 0;
    uint64_t pendingMilliFrames_ = 0; // frames x 1000 not yet played by advanceMs
    std::vector<uint8_t> recording_;
    bool keeping_ = true;
};

} // namespace kestrel::platform
