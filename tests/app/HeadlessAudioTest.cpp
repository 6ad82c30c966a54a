#include "app/HeadlessAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/sound/SoundTestSupport.h"

namespace kestrel::app {
namespace {

using platform::RecordingWaveOutput;
using sound::SoundHandle;
using sound::testing::signedSound;

struct RecordedRun {
    RecordingWaveOutput* output;
    std::unique_ptr<sound::AudioDevice> device;
    HeadlessAudio audio;

    RecordedRun() : RecordedRun(std::make_unique<RecordingWaveOutput>()) {}
    explicit RecordedRun(std::unique_ptr<RecordingWaveOutput> recorder)
        : output(recorder.get()), device(HeadlessAudio::openDevice(std::move(recorder), 22050, true)),
          audio(*device, *output, 0) {}
};

SoundHandle steadySound(int value, size_t frames) { return signedSound(std::vector<int>(2 * frames, value), 2); }

// What a run records depends only on when, in virtual time, the sounds
// started: not on how the threads of the machine were scheduled meanwhile.
TEST(HeadlessAudio, SoundsStartedInTheSameRoundAreHeardFromTheSameSample) {
    const SoundHandle first = steadySound(10, 4000);
    const SoundHandle second = steadySound(20, 4000);
    RecordedRun run;
    run.audio.advanceTo(30); // 661 frames of silence (and half a frame carried)
    run.device->playSound(first.get(), 1, false);
    // Time for a mixing thread, were there one, to take the first sound alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    run.device->playSound(second.get(), 2, false);
    run.audio.advanceTo(400);

    const std::vector<uint8_t> recording = run.output->recording();
    ASSERT_EQ(recording.size(), 2u * 8820);
    for (size_t frame = 0; frame < 8820; ++frame) {
        const int expected = frame < 661 ? 128 : frame < 661 + 4000 ? 128 + 30 : 128;
        ASSERT_EQ(recording[2 * frame], expected) << "frame " << frame;
        ASSERT_EQ(recording[2 * frame + 1], expected) << "frame " << frame;
    }
}

// A looping sound plays on without a gap whatever the rounds' lengths: a
// buffer that a round used up is refilled before the next round plays.
TEST(HeadlessAudio, ALoopPlaysWithoutGapsInRoundsShortAndLong) {
    std::vector<int> samples(2 * 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>(i % 101) - 50;
    const SoundHandle loop = signedSound(samples, 2);
    RecordedRun run;
    run.device->playSound(loop.get(), 6, true);
    int32_t now = 0;
    // One second in rounds of 1 ms, then one in rounds of 50 and 150 ms.
    while (now < 1000)
        run.audio.advanceTo(++now);
    while (now < 2000)
        run.audio.advanceTo(now += (now / 50) % 2 == 0 ? 50 : 150);
    const std::vector<uint8_t> recording = run.output->recording();
    ASSERT_EQ(recording.size(), 2u * 2 * 22050);
    for (size_t i = 0; i < recording.size(); ++i)
        ASSERT_EQ(recording[i], samples[i % samples.size()] + 128) << "byte " << i;
    EXPECT_EQ(run.audio.playedMs(), 2000);
}

} // namespace
} // namespace kestrel::app
