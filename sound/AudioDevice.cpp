#include "sound/AudioDevice.h"

#include <sched.h>

#include "platform/FaultInjection.h"
#include "sound/OutputFormat.h"

namespace kestrel::sound {

namespace {

// The mixer must refill a buffer before the other one has played (about
// 70 ms), whatever else the machine does: a real-time class at its lowest
// priority where the system grants it. A refusal leaves the normal priority.
void raisePriority(pthread_t thread) {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    (void)pthread_setschedparam(thread, SCHED_FIFO, &param);
}

} // namespace

AudioDevice* theAudioDevice = nullptr;

AudioDevice::AudioDevice(std::unique_ptr<platform::WaveOutput> output, uint32_t requestedRate, bool stereo,
                         Mixing mixing)
    : output_(std::move(output)), mixing_(mixing), capabilities_(output_->formats()) {
    openOutput(requestedRate, stereo);
}

AudioDevice::~AudioDevice() { closeOutput(); }

bool AudioDevice::openOutput(uint32_t requestedRate, bool stereo) {
    const std::optional<platform::WaveFormat> format = chooseOutputFormat(capabilities_, requestedRate, stereo);
    if (!format) return false;

    // A thread left waiting by an earlier open that found no device is ended
    // here too, so that there is never more than one.
    closeOutput();
    {
        std::lock_guard<std::mutex> guard(lock_);
        mixer_.setOutputRate(format->samplesPerSec);
    }
    outputFormat_ = *format;

    // Neither buffer is free until a device has opened: without one, the
    // thread wakes but finds nothing to fill.
    for (OutputBuffer& buffer : buffers_) {
        buffer.header.data = buffer.data;
        buffer.header.lengthBytes = Mixer::kBufferFrames * outputFormat_.channels;
        buffer.header.done.store(false, std::memory_order_release);
    }
    stop_.store(false);
    nextBuffer_ = 1;
    if (threadMixes()) {
        if (platform::injectedFailure(platform::FaultSite::ThreadCreation) ||
            pthread_create(&thread_, nullptr, &AudioDevice::mixingThreadEntry, this) != 0)
            return false;
        threadRunning_ = true;
        raisePriority(thread_);
    }

    const uint32_t devices = output_->deviceCount();
    for (uint32_t device = 0; device < devices && !deviceOpen_; ++device) {
        deviceOpen_ = output_->open(device, outputFormat_, [this] { wake(); });
    }
    if (!deviceOpen_) {
        wake_.set();
        return false;
    }
    for (OutputBuffer& buffer : buffers_)
        buffer.header.done.store(true, std::memory_order_release);
    return true;
}

void AudioDevice::closeOutput() {
    stop_.store(true);
    if (deviceOpen_) {
        output_->reset();
        output_->close();
        deviceOpen_ = false;
    }
    if (threadRunning_) {
        // The thread ends at its next wake-up; it holds the lock for one
        // buffer at most, so joining does not wait long.
        wake_.set();
        pthread_join(thread_, nullptr);
        threadRunning_ = false;
    }
}

void AudioDevice::playSound(DecodedSound* sound, int32_t channel, bool loop) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        mixer_.playSound(sound, channel, loop);
    }
    wake();
}

void AudioDevice::stopChannel(int32_t channel) {
    std::lock_guard<std::mutex> guard(lock_);
    mixer_.stopChannel(channel);
}

bool AudioDevice::isPlaying(int32_t channel) {
    std::lock_guard<std::mutex> guard(lock_);
    return mixer_.isPlaying(channel);
}

void AudioDevice::mixDue() {
    if (mixing_ == Mixing::OnRequest && deviceOpen_) fillFreeBuffers();
}

void* AudioDevice::mixingThreadEntry(void* device) {
    static_cast<AudioDevice*>(device)->runMixingThread();
    return nullptr;
}

void AudioDevice::wake() {
    if (threadRunning_) {
        wake_.set();
    } else if (mixing_ == Mixing::AtOnce && deviceOpen_ && !stop_.load()) {
        fillFreeBuffers();
    }
}

void AudioDevice::runMixingThread() {
    wake_.wait();
    while (!stop_.load()) {
        // Each wake-up refills every free buffer, so several signals before
        // the wait count as one without losing anything.
        fillFreeBuffers();
        wake_.wait();
    }
}

void AudioDevice::fillFreeBuffers() {
    while (buffers_[nextBuffer_].header.done.load(std::memory_order_acquire)) {
        OutputBuffer& buffer = buffers_[nextBuffer_];
        bool mixed = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            mixed = mixer_.mix(buffer.data, Mixer::kBufferFrames, outputFormat_.channels);
        }
        if (!mixed) break; // nothing plays: the output runs dry until the next sound
        buffer.header.done.store(false, std::memory_order_release);
        output_->write(buffer.header);
        nextBuffer_ ^= 1;
    }
}

} // namespace kestrel::sound
