#include "sound/AudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <random>
#include <thread>

#include "platform/FaultInjection.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "sound/SoundDecoder.h"
#include "tests/sound/SoundTestSupport.h"

namespace kestrel::sound {
namespace {

using namespace std::chrono_literals;
using platform::RecordingWaveOutput;
using platform::WaveBuffer;
using platform::WaveFormat;
using testing::signedSound;

// The device owns the output; the plain pointer beside it is valid only as long as the device
// lives.
struct Opened {
    std::unique_ptr<AudioDevice> device;
    RecordingWaveOutput* output;
};

Opened openDevice(uint32_t formats, uint32_t devices, uint32_t rate, bool stereo) {
    auto output = std::make_unique<RecordingWaveOutput>(formats, devices);
    // Taken before the move, which leaves the unique_ptr empty.
    RecordingWaveOutput* raw = output.get();
    return {std::make_unique<AudioDevice>(std::move(output), rate, stereo), raw};
}

TEST(AudioDeviceTest, OpensWithTheChosenFormatAndItsBuffers) {
    // The output offers 22050 stereo and 11025 mono. The request for 44100 stereo is met with the
    // nearest lower stereo format, not refused.
    Opened opened = openDevice(platform::kFormat2S08 | platform::kFormat1M08, 1, 44100, true);
    EXPECT_TRUE(opened.device->isOpen());
    EXPECT_EQ(opened.device->outputFormat().channels, 2);
    EXPECT_EQ(opened.device->outputFormat().samplesPerSec, 22050u);
    EXPECT_EQ(opened.output->format().samplesPerSec, 22050u);

    // Reopening mono at 11025 closes the first device and opens anew.
    EXPECT_TRUE(opened.device->openOutput(11025, false));
    EXPECT_EQ(opened.output->format().channels, 1);
    EXPECT_EQ(opened.output->format().samplesPerSec, 11025u);
    // No fitting format: false, and the open device stays as it was.
    EXPECT_FALSE(opened.device->openOutput(48000, true));
    EXPECT_TRUE(opened.device->isOpen());
    EXPECT_EQ(opened.device->outputFormat().samplesPerSec, 11025u);
}

TEST(AudioDeviceTest, PlaysASoundIntoTwoBuffersThenLetsTheOutputRunDry) {
    Opened opened = openDevice(platform::kAllFormats8Bit, 1, 22050, true);
    ASSERT_TRUE(opened.device->isOpen());
    std::vector<int> samples(2 * 2000);
    // Values run from -100 to 99 and so become bytes from 28 to 227, with no clipping to blur the
    // comparison.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>(i % 200) - 100;
    SoundHandle sound = signedSound(samples, 2, 22050);

    opened.device->playSound(sound.get(), 3, false);
    // 2000 frames fill one buffer of 1536 and part of the second.
    ASSERT_TRUE(opened.output->waitForQueued(2, 10s));
    EXPECT_EQ(sound->referenceCount(), 1) << "the mixing thread released the ended sound";
    opened.output->play(2 * Mixer::kBufferFrames);
    // Two buffers of two channels, one byte a sample. In unsigned 8-bit sound 128 is silence,
    // which is what stays in the second buffer after its first 2000 - 1536 = 464 frames.
    std::vector<uint8_t> expected(2 * 2 * Mixer::kBufferFrames, 128);
    for (size_t i = 0; i < samples.size(); ++i)
        expected[i] = static_cast<uint8_t>(samples[i] + 128);
    EXPECT_EQ(opened.output->recording(), expected);
    EXPECT_EQ(opened.output->buffersPlayed(), 2u);

    // Nothing plays any more: the woken thread queues nothing.
    EXPECT_FALSE(opened.output->waitForQueued(1, 100ms));
    EXPECT_FALSE(opened.device->isPlaying(3));

    // The next sound wakes the thread again.
    opened.device->playSound(sound.get(), 1, false);
    EXPECT_TRUE(opened.output->waitForQueued(2, 10s));
}

TEST(AudioDeviceTest, MixingOnRequestFillsBuffersOnlyInMixDue) {
    auto output = std::make_unique<RecordingWaveOutput>();
    RecordingWaveOutput* recorder = output.get();
    // With mixing on request the test decides when buffers are filled, so it can check the counts
    // at once, without waiting.
    AudioDevice device(std::move(output), 22050, true, Mixing::OnRequest);
    ASSERT_TRUE(device.isOpen());
    SoundHandle sound = signedSound(std::vector<int>(2 * 4000, 9), 2, 22050);
    device.playSound(sound.get(), 4, false);
    EXPECT_EQ(recorder->queuedBuffers(), 0u) << "starting a sound mixes nothing";
    device.mixDue();
    EXPECT_EQ(recorder->queuedBuffers(), 2u);
    recorder->play(Mixer::kBufferFrames);
    EXPECT_EQ(recorder->queuedBuffers(), 1u) << "a played buffer is not refilled by the output's report";
    device.mixDue();
    EXPECT_EQ(recorder->queuedBuffers(), 2u);
    // Only two buffers are queued, so the third one played finds nothing, and the recording holds
    // silence for it. With the buffer played earlier that makes the four counted below.
    recorder->play(3 * Mixer::kBufferFrames);
    const std::vector<uint8_t> recording = recorder->recording();
    ASSERT_EQ(recording.size(), 2u * 4 * Mixer::kBufferFrames);
    // The sound's 4000 frames are 8000 bytes of 128 + 9 = 137. They end 928 frames into the third
    // buffer, and all after that is silence.
    for (size_t i = 0; i < recording.size(); ++i)
        ASSERT_EQ(recording[i], i < 2 * 4000 ? 128 + 9 : 128) << "byte " << i;
}

TEST(AudioDeviceTest, AMonoDeviceGetsOneByteAFrame) {
    // Stereo is asked for, but the output offers only mono.
    Opened opened = openDevice(platform::kFormat2M08, 1, 22050, true);
    ASSERT_EQ(opened.device->outputFormat().channels, 1);
    SoundHandle sound = signedSound({5, -5, 7}, 1, 22050);
    opened.device->playSound(sound.get(), 8, false);
    ASSERT_TRUE(opened.output->waitForQueued(1, 10s));
    opened.output->play(Mixer::kBufferFrames);
    std::vector<uint8_t> expected(Mixer::kBufferFrames, 128);
    expected[0] = 133;
    expected[1] = 123;
    expected[2] = 135;
    EXPECT_EQ(opened.output->recording(), expected);
    EXPECT_EQ(opened.output->buffersPlayed(), 1u);
}

TEST(AudioDeviceTest, WithoutAFittingFormatSoundsHoldTheirChannelsButAreNeverMixed) {
    // The one format on offer has a higher rate than the 22050 asked for, and it is not taken in
    // its place.
    Opened opened = openDevice(platform::kFormat4S08, 1, 22050, true);
    EXPECT_FALSE(opened.device->isOpen());
    SoundHandle sound = signedSound({1, 2, 3});
    opened.device->playSound(sound.get(), 1, false);
    // With no mixing the sound never reaches its end, so it holds the channel, and a reference,
    // until it is stopped.
    EXPECT_TRUE(opened.device->isPlaying(1));
    EXPECT_FALSE(opened.output->waitForQueued(1, 100ms));
    opened.device->stopChannel(1);
    EXPECT_FALSE(opened.device->isPlaying(1));
    EXPECT_EQ(sound->referenceCount(), 1);
}

TEST(AudioDeviceTest, WhenNoDeviceOpensTheFormatIsSetButNothingIsMixed) {
    // The formats fit but there are no devices, so choosing a format succeeds and only opening
    // fails.
    Opened opened = openDevice(platform::kAllFormats8Bit, 0, 22050, true);
    EXPECT_FALSE(opened.device->isOpen());
    EXPECT_EQ(opened.device->outputFormat().samplesPerSec, 22050u);
    SoundHandle sound = signedSound({1, 2, 3}, 2, 22050);
    opened.device->playSound(sound.get(), 2, true);
    EXPECT_FALSE(opened.output->waitForQueued(1, 100ms));
    EXPECT_TRUE(opened.device->isPlaying(2));
    // Destroying the device ends the waiting thread and releases the sound.
    opened.device.reset();
    EXPECT_EQ(sound->referenceCount(), 1);
}

TEST(AudioDeviceTest, WhenTheMixingThreadCannotStartOpenFailsAndNoDeviceOpens) {
    // Has to be set before the device is made, because its constructor already opens the output
    // and starts the thread.
    platform::failNthCall(platform::FaultSite::ThreadCreation, 1);
    Opened opened = openDevice(platform::kAllFormats8Bit, 1, 22050, true);
    // Shows that the failure really happened, and that the closed device below is its result.
    EXPECT_EQ(platform::injectedFailures(platform::FaultSite::ThreadCreation), 1);
    EXPECT_FALSE(opened.device->isOpen());
    SoundHandle sound = signedSound({1, 2, 3}, 2, 22050);
    opened.device->playSound(sound.get(), 1, false);
    EXPECT_FALSE(opened.output->waitForQueued(1, 100ms));
    EXPECT_TRUE(opened.device->isPlaying(1));
    // After an open that can start its thread, a sound plays again.
    EXPECT_TRUE(opened.device->openOutput(22050, true));
    // Faults are shared by the whole program; one left behind could reach a later test.
    platform::clearFaults();
    opened.device->playSound(sound.get(), 1, false);
    EXPECT_TRUE(opened.output->waitForQueued(1, 2s));
    opened.device.reset();
    EXPECT_EQ(sound->referenceCount(), 1);
}

// A driver that plays each buffer as soon as it is queued, on its own thread.
class FastWaveOutput final : public platform::WaveOutput {
  public:
    FastWaveOutput() : player_([this] { run(); }) {}
    ~FastWaveOutput() override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Set under the mutex, so the player cannot test its condition, miss the change and
            // then sleep through the notification.
            quit_ = true;
        }
        wake_.notify_all();
        player_.join();
    }
    uint32_t formats() const override { return platform::kAllFormats8Bit; }
    uint32_t deviceCount() const override { return 1; }
    bool open(uint32_t, const WaveFormat&, BufferDone done) override {
        std::lock_guard<std::mutex> guard(mutex_);
        done_ = std::move(done);
        open_ = true;
        return true;
    }
    void write(WaveBuffer& buffer) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // A buffer written while the output is closed is not queued, and its done flag is left
            // alone.
            if (!open_) return;
            queue_.push_back(&buffer);
        }
        wake_.notify_all();
    }
    // Hands back the queued buffers unplayed; one that the player has already taken is no longer
    // in the queue. The callback runs here with the mutex held, so it must not call into this
    // output again, which would lock the same mutex twice.
    void reset() override {
        std::lock_guard<std::mutex> guard(mutex_);
        for (WaveBuffer* buffer : queue_)
            buffer->done.store(true);
        queue_.clear();
        if (done_) done_();
    }
    void close() override {
        std::unique_lock<std::mutex> guard(mutex_);
        open_ = false;
        queue_.clear();
        // The player calls back without the mutex, so a call may still be running now. Waiting for
        // it means that no callback is entered or unfinished once close() has returned, and its
        // owner may then go away. The wait releases the mutex, which the player needs to clear the
        // flag.
        idle_.wait(guard, [this] { return !playing_; });
        done_ = nullptr;
    }
    uint64_t played() {
        std::lock_guard<std::mutex> guard(mutex_);
        return played_;
    }

  private:
    void run() {
        std::unique_lock<std::mutex> guard(mutex_);
        for (;;) {
            wake_.wait(guard, [this] { return quit_ || !queue_.empty(); });
            if (quit_) return;
            WaveBuffer* buffer = queue_.front();
            queue_.pop_front();
            // Read the buffer as a device would, then hand it back.
            unsigned sum = 0;
            for (uint32_t i = 0; i < buffer->lengthBytes; ++i)
                sum += buffer->data[i];
            checksum_ += sum;
            // The release order makes the reads above finish before the buffer counts as free.
            // From here on the mixing side may refill it, so the player does not touch it again.
            buffer->done.store(true, std::memory_order_release);
            ++played_;
            // Set before the mutex is released, so close() cannot slip in between and miss the
            // callback about to run.
            playing_ = true;
            // A copy is called with the mutex free, so the callback may write the next buffer
            // without a deadlock.
            BufferDone done = done_;
            guard.unlock();
            if (done) done();
            guard.lock();
            playing_ = false;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<WaveBuffer*> queue_;
    BufferDone done_;
    bool open_ = false;
    bool quit_ = false;
    bool playing_ = false;
    uint64_t played_ = 0;
    uint64_t checksum_ = 0;
    // Declared last, so that the mutex, the conditions and the queue exist before the thread
    // starts to use them.
    std::thread player_;
};

TEST(AudioDeviceTest, StartsReplacesStopsAndReleasesSoundsWhileTheMixingThreadRuns) {
    auto output = std::make_unique<FastWaveOutput>();
    FastWaveOutput* fast = output.get();
    AudioDevice device(std::move(output), 22050, true);
    ASSERT_TRUE(device.isOpen());
    const WaveFormat format = device.outputFormat();

    // A fixed seed repeats the same choices in each run; how the threads interleave still varies.
    std::mt19937 random(1234);
    // All slots start empty, so some of the calls to playSound() pass a null sound.
    std::vector<SoundHandle> members(16);
    // At least 5000 rounds, and on until the driver has played a buffer: on a slow or busy
    // machine the mixing thread may not have run yet.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Once 5000 rounds are done, the loop goes on only while no buffer has been played, and at
    // most until the deadline, so a stuck thread fails the test instead of hanging it.
    for (int round = 0; round < 5000 || (fast->played() == 0 && std::chrono::steady_clock::now() < deadline);
         ++round) {
        const size_t slot = random() % members.size();
        switch (random() % 6) {
        case 0: {
            // A member loads anew; its old sound may still be playing.
            std::vector<uint8_t> bytes(random() % 4000);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(random());
            members[slot] = SoundHandle(makeDecodedSound(format, bytes));
            break;
        }
        case 1:
        case 2:
            // Channels run from 0 to 9, which takes in a number on each side of the 1 to 8 that
            // are stopped at the end.
            device.playSound(members[slot].get(), static_cast<int32_t>(random() % 10), random() % 2 == 0);
            break;
        case 3:
            device.stopChannel(static_cast<int32_t>(random() % 10));
            break;
        case 4:
            members[slot].reset(); // a member unloads while its sound may play
            break;
        default:
            // The answer depends on timing, so it is not checked; the call is there to run against
            // the mixing thread.
            device.isPlaying(static_cast<int32_t>(random() % 8) + 1);
            std::this_thread::yield();
            break;
        }
    }
    EXPECT_GT(fast->played(), 0u);
    // Stopping the channels makes the device drop the references it still holds, looping sounds
    // included. Only then must each loaded member be the sole owner of its sound; a higher count
    // would be a reference that was never released.
    for (int32_t channel = 1; channel <= 8; ++channel)
        device.stopChannel(channel);
    for (const SoundHandle& member : members) {
        if (member) {
            EXPECT_EQ(member->referenceCount(), 1);
        }
    }
}

} // namespace
} // namespace kestrel::sound
