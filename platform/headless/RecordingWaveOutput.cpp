/*
 * Plays queued wave buffers without a sound device: time passes only when the caller says so, and
 * the bytes consumed can be kept and written as a WAV file. Milliseconds become whole frames, and
 * frames take bytes from the head of the queue, with silence where the queue runs dry. A mutex
 * guards the shared state, and the callback runs after it is released.
 */
#include "platform/headless/RecordingWaveOutput.h"

#include <algorithm>
#include <fstream>

namespace kestrel::platform {

namespace {

constexpr uint8_t kSilence8 = 0x80;

void putU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Low half first, and low byte first within each half: the little-endian order RIFF files use.
void putU32(std::vector<uint8_t>& out, uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

void putId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

} // namespace

RecordingWaveOutput::RecordingWaveOutput(uint32_t formats, uint32_t devices) : formats_(formats), devices_(devices) {}

bool RecordingWaveOutput::open(uint32_t device, const WaveFormat& format, BufferDone onBufferDone) {
    std::lock_guard<std::mutex> guard(mutex_);
    // A second open is refused until close. A refused call leaves the earlier recording and format
    // as they were.
    if (open_ || device >= devices_ || format.formatTag != kWaveFormatPcm || format.bitsPerSample != 8) return false;
    open_ = true;
    format_ = format;
    onBufferDone_ = std::move(onBufferDone);
    recording_.clear();
    pendingMilliFrames_ = 0;
    return true;
}

void RecordingWaveOutput::write(WaveBuffer& buffer) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!open_) return;
        queue_.push_back(&buffer);
    }
    queued_.notify_all();
}

void RecordingWaveOutput::reset() {
    BufferDone callback;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (queue_.empty()) return;
        for (WaveBuffer* buffer : queue_)
            buffer->done.store(true, std::memory_order_release);
        queue_.clear();
        headOffset_ = 0;
        // Copied so that it can be called after the lock is released; a callback that queues new
        // buffers through write() would otherwise block on the mutex its own thread holds.
        callback = onBufferDone_;
    }
    if (callback) callback();
}

// Unlike reset, this neither marks the queued buffers done nor calls back. The format and
// recording stay, so the sound can still be written out afterwards.
void RecordingWaveOutput::close() {
    std::lock_guard<std::mutex> guard(mutex_);
    open_ = false;
    queue_.clear();
    headOffset_ = 0;
    onBufferDone_ = nullptr;
}

// With one byte a frame and buffers of 60 and 80 bytes queued, 100 frames finish the first and
// leave `headOffset_` at 40 in the second. One callback follows, however many buffers finished.
void RecordingWaveOutput::play(uint64_t frames) {
    uint32_t finished = 0;
    BufferDone callback;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!open_) return;
        uint64_t bytes = frames * format_.blockAlign;
        while (bytes > 0 && !queue_.empty()) {
            WaveBuffer* head = queue_.front();
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(bytes, head->lengthBytes - headOffset_));
            if (keeping_) recording_.insert(recording_.end(), head->data + headOffset_, head->data + headOffset_ + n);
            bytes -= n;
            headOffset_ += n;
            if (headOffset_ == head->lengthBytes) {
                queue_.pop_front();
                headOffset_ = 0;
                // Set last, after the final read of the data and the pop: once it is true the
                // buffer is the caller's again and may be refilled.
                head->done.store(true, std::memory_order_release);
                ++finished;
            }
        }
        if (keeping_) recording_.insert(recording_.end(), static_cast<size_t>(bytes), kSilence8);
        buffersPlayed_ += finished;
        callback = onBufferDone_;
    }
    if (finished > 0 && callback) callback();
}

void RecordingWaveOutput::advanceMs(uint32_t ms) {
    uint64_t frames = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!open_) return;
        // The remainder is carried over so that short steps lose no time. At 11025 Hz, four steps
        // of 10 ms play 110, 110, 110 and 111 frames, exactly 441 together.
        pendingMilliFrames_ += static_cast<uint64_t>(ms) * format_.samplesPerSec;
        frames = pendingMilliFrames_ / 1000;
        pendingMilliFrames_ %= 1000;
    }
    play(frames);
}

bool RecordingWaveOutput::waitForQueued(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(mutex_);
    return queued_.wait_for(guard, timeout, [&] { return queue_.size() >= count; });
}

size_t RecordingWaveOutput::queuedBuffers() {
    std::lock_guard<std::mutex> guard(mutex_);
    return queue_.size();
}

uint64_t RecordingWaveOutput::buffersPlayed() {
    std::lock_guard<std::mutex> guard(mutex_);
    return buffersPlayed_;
}

WaveFormat RecordingWaveOutput::format() {
    std::lock_guard<std::mutex> guard(mutex_);
    return format_;
}

std::vector<uint8_t> RecordingWaveOutput::recording() {
    std::lock_guard<std::mutex> guard(mutex_);
    return recording_;
}

bool RecordingWaveOutput::writeWav(const std::filesystem::path& path) {
    std::vector<uint8_t> file;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const uint32_t dataBytes = static_cast<uint32_t>(recording_.size());
        putId(file, "RIFF");
        // The 36 bytes are "WAVE" (4), the fmt chunk (8 + 16) and the data chunk's header (8). An
        // odd data size adds a pad byte that counts here but not in the data size: 5 bytes of
        // sound give 42 here and 5 there.
        putU32(file, 36 + dataBytes + (dataBytes & 1));
        putId(file, "WAVE");
        putId(file, "fmt ");
        putU32(file, 16);
        putU16(file, format_.formatTag);
        putU16(file, format_.channels);
        putU32(file, format_.samplesPerSec);
        putU32(file, format_.avgBytesPerSec);
        putU16(file, format_.blockAlign);
        putU16(file, format_.bitsPerSample);
        putId(file, "data");
        putU32(file, dataBytes);
        file.insert(file.end(), recording_.begin(), recording_.end());
        if (dataBytes & 1) file.push_back(0);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing flushes the buffered bytes, so a write that fails only then still shows in the
    // result.
    out.close();
    return static_cast<bool>(out);
}

} // namespace kestrel::platform
