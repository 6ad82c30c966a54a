#pragma once
// The audio device: a wave output, the eight-channel mixer and the mixing
// thread that refills the two output buffers whenever the output has played
// one. The main thread starts and stops sounds; the mixing thread mixes and
// releases sounds that end. The lock guards the mixer and is held while one
// buffer is mixed or a channel is started or stopped, never while writing to
// the output or waiting. In the browser there are no threads: the same refill
// runs at once, inside the output's callback and when a sound starts. In
// virtual time it runs only when the owner asks (mixDue), on its thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <pthread.h>

#include "platform/WaveOutput.h"
#include "sound/AutoResetEvent.h"
#include "sound/Mixer.h"

namespace kestrel::sound {

// When the free output buffers are refilled.
enum class Mixing {
    Thread,   // by the mixing thread, woken by the output and by new sounds
    AtOnce,   // at once, inside the output's callback and in playSound
    OnRequest // only in mixDue, at the times the owner chooses
};

// The way of the platform's real audio output: a thread where there are threads.
#ifdef __EMSCRIPTEN__
inline constexpr bool kThreadsAvailable = false;
inline constexpr Mixing kPlatformMixing = Mixing::AtOnce;
#else
inline constexpr bool kThreadsAvailable = true;
inline constexpr Mixing kPlatformMixing = Mixing::Thread;
#endif

class AudioDevice {
  public:
    static constexpr uint32_t kBufferBytes = 2 * Mixer::kBufferFrames;

    // Reads the output's formats and opens it (openOutput) for
    // `requestedRate` samples per second, stereo if asked, refilling its
    // buffers as `mixing` says. A device that fails to open plays nothing;
    // sounds can still be started and stopped.
    AudioDevice(std::unique_ptr<platform::WaveOutput> output, uint32_t requestedRate, bool stereo,
                Mixing mixing = kPlatformMixing);
    // Closes the output, ends the mixing thread and releases every channel's sound.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Chooses the format (chooseOutputFormat), closes what is open, sets the
    // mixer's rate, starts the mixing thread (at a raised priority where the
    // system grants one) and opens the first output device that takes the
    // format. False when no format fits (nothing changes then), when the
    // thread cannot be started (no device is opened) or when no device opens
    // (the thread runs but has no buffer to fill).
    bool openOutput(uint32_t requestedRate, bool stereo);
    // Stops and closes the output device and ends the mixing thread.
    void closeOutput();

    // Starts `sound` on `channel` (1 to 8), replacing what plays there, and
    // has the free buffers filled (unless mixing is on request). The channel
    // takes its own reference; other channel numbers and a null sound are
    // ignored.
    void playSound(DecodedSound* sound, int32_t channel, bool loop);
    // Releases the sound of `channel` (1 to 8) and frees the channel.
    void stopChannel(int32_t channel);
    // True when `channel` (1 to 8) has a sound.
    bool isPlaying(int32_t channel);
    // Mixes into every buffer the output has played, in turn, while
    // something plays; only for a device that mixes on request (nothing
    // otherwise). Called on the thread that starts and stops sounds.
    void mixDue();

    // The format the output was opened with (8-bit PCM); every sound is
    // converted to it when it is loaded. Changes only in openOutput.
    const platform::WaveFormat& outputFormat() const { return outputFormat_; }
    bool isOpen() const { return deviceOpen_; }
    uint32_t capabilities() const { return capabilities_; }
    platform::WaveOutput& output() { return *output_; }

  private:
    // One output buffer: the header the output sees, followed by its data.
    struct OutputBuffer {
        platform::WaveBuffer header;
        uint8_t data[kBufferBytes];
    };

    // Without threads the thread's code is left out of the program.
    bool threadMixes() const { return kThreadsAvailable && mixing_ == Mixing::Thread; }
    void runMixingThread();
    // Mixes into every buffer the output has played, in turn, while something plays.
    void fillFreeBuffers();
    // Has the free buffers filled: by the mixing thread, or at once without one.
    void wake();
    static void* mixingThreadEntry(void* device);

    std::unique_ptr<platform::WaveOutput> output_;
    const Mixing mixing_;
    uint32_t capabilities_ = 0;
    platform::WaveFormat outputFormat_{};
    bool deviceOpen_ = false;
    AutoResetEvent wake_;
    pthread_t thread_{};
    bool threadRunning_ = false;
    std::mutex lock_;
    Mixer mixer_;
    OutputBuffer buffers_[2];
    uint32_t nextBuffer_ = 1; // the buffer that was not written last
    std::atomic<bool> stop_{false};
};

// The one audio device, set by the shell for the whole run (null before and after).
extern AudioDevice* theAudioDevice;

} // namespace kestrel::sound
