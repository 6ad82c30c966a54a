#include "platform/sdl/SdlWaveOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace kestrel::platform {

namespace {

constexpr uint8_t kSilence8 = 0x80;

// SDL's own buffer, well inside one of our buffers (70 ms): on the desktop
// about 23 ms at 22050 Hz. In a page SDL plays at the browser's rate (44.1 or
// 48 kHz) and fills each buffer in a task on the page's thread: 2048 frames,
// about 45 ms, 22 tasks a second instead of 86.
#ifdef __EMSCRIPTEN__
constexpr Uint16 kDeviceFrames = 2048;
#else
constexpr Uint16 kDeviceFrames = 512;
#endif

} // namespace

SdlWaveOutput::SdlWaveOutput() {
    audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audioStarted_) failure_ = SDL_GetError();
}

SdlWaveOutput::~SdlWaveOutput() {
    close();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlWaveOutput::open(uint32_t device, const WaveFormat& format, BufferDone onBufferDone) {
    if (!audioStarted_ || device != 0 || deviceId_ != 0) return false;
    if (format.formatTag != kWaveFormatPcm || format.bitsPerSample != 8) return false;
    onBufferDone_ = std::move(onBufferDone);

    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.samplesPerSec);
    wanted.format = AUDIO_U8;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kDeviceFrames;
    wanted.callback = fillCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to the hardware's format itself.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0) {
        failure_ = SDL_GetError();
        onBufferDone_ = nullptr;
        return false;
    }
    failure_.clear();
    deviceId_ = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void SdlWaveOutput::write(WaveBuffer& buffer) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (deviceId_ == 0) return;
    queue_.push_back(&buffer);
}

void SdlWaveOutput::reset() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (queue_.empty()) return;
        for (WaveBuffer* buffer : queue_)
            buffer->done.store(true, std::memory_order_release);
        queue_.clear();
        headOffset_ = 0;
    }
    if (onBufferDone_) onBufferDone_();
}

void SdlWaveOutput::close() {
    if (deviceId_ == 0) return;
    // Waits for SDL's thread to leave the callback; none runs afterwards.
    SDL_CloseAudioDevice(deviceId_);
    std::lock_guard<std::mutex> guard(mutex_);
    deviceId_ = 0;
    queue_.clear();
    headOffset_ = 0;
}

uint64_t SdlWaveOutput::buffersPlayed() {
    std::lock_guard<std::mutex> guard(mutex_);
    return buffersPlayed_;
}

void SdlWaveOutput::fillCallback(void* self, uint8_t* stream, int length) {
    static_cast<SdlWaveOutput*>(self)->fill(stream, static_cast<uint32_t>(length));
}

void SdlWaveOutput::fill(uint8_t* stream, uint32_t length) {
    uint32_t finished = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        while (length > 0 && !queue_.empty()) {
            WaveBuffer* head = queue_.front();
            const uint32_t n = std::min(length, head->lengthBytes - headOffset_);
            std::memcpy(stream, head->data + headOffset_, n);
            stream += n;
            length -= n;
            headOffset_ += n;
            if (headOffset_ == head->lengthBytes) {
                queue_.pop_front();
                headOffset_ = 0;
                head->done.store(true, std::memory_order_release);
                ++finished;
            }
        }
        buffersPlayed_ += finished;
    }
    // Nothing queued: the output runs dry and plays silence.
    std::memset(stream, kSilence8, length);
    if (finished > 0 && onBufferDone_) onBufferDone_();
}

} // namespace kestrel::platform
