#pragma once
// The desktop wave output: an SDL audio device opened for 8-bit unsigned PCM
// at the format asked for (SDL converts to what the hardware takes, so all
// six 8-bit formats are offered). SDL's audio thread takes the queued buffers
// in order; when one is used up it is marked done and reported.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/WaveOutput.h"

namespace kestrel::platform {

class SdlWaveOutput final : public WaveOutput {
  public:
    // Starts SDL's audio subsystem (the driver is SDL's choice, e.g. from
    // SDL_AUDIODRIVER); without it the output has no device.
    SdlWaveOutput();
    ~SdlWaveOutput() override;
    SdlWaveOutput(const SdlWaveOutput&) = delete;
    SdlWaveOutput& operator=(const SdlWaveOutput&) = delete;

    uint32_t formats() const override { return kAllFormats8Bit; }
    // One device, SDL's default output, when the audio subsystem started.
    uint32_t deviceCount() const override { return audioStarted_ ? 1 : 0; }
    bool open(uint32_t device, const WaveFormat& format, BufferDone onBufferDone) override;
    void write(WaveBuffer& buffer) override;
    void reset() override;
    void close() override;

    // Buffers played to the end since the output was created.
    uint64_t buffersPlayed();
    // Why the audio subsystem did not start or the last open failed, in
    // SDL's words; empty when nothing failed.
    const std::string& failure() const { return failure_; }

  private:
    static void fillCallback(void* self, uint8_t* stream, int length);
    void fill(uint8_t* stream, uint32_t length);

    bool audioStarted_ = false;
    std::string failure_;
    uint32_t deviceId_ = 0;
    BufferDone onBufferDone_;
    std::mutex mutex_; // guards the queue and the counters; SDL's thread reads them
    std::deque<WaveBuffer*> queue_;
    uint32_t headOffset_ = 0; // bytes of the first queued buffer already played
    uint64_t buffersPlayed_ = 0;
};

} // namespace kestrel::platform
