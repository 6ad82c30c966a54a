// The two wave outputs: SDL's audio device (run with SDL's dummy or disk
// driver) and the headless recorder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/headless/RecordingWaveOutput.h"
#include "platform/sdl/SdlWaveOutput.h"
#include "sound/AudioDevice.h"
#include "sound/SoundDecoder.h"
#include "tests/sound/SoundTestSupport.h"

namespace kestrel::sound {
namespace {

using namespace std::chrono_literals;
using platform::WaveFormat;
using namespace testing;

// Waits in real time until `done` holds; false after `timeout`.
template <typename Condition> bool waitFor(Condition done, std::chrono::milliseconds timeout) {
    // The steady clock keeps the limit unaffected by changes to the system time. The condition is
    // tested before the deadline, so it runs at least once and a result that arrives during the
    // last sleep still counts.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Saves and restores the driver variable around each test, since the environment belongs to the
// whole process and a driver set by one test would reach the next.
class SdlWaveOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        // Copied into a string because a later setenv may invalidate the pointer. Unset and empty
        // both become empty, and both end as unset.
        savedDriver_ = driver != nullptr ? driver : "";
    }
    void TearDown() override {
        if (savedDriver_.empty()) {
            unsetenv("SDL_AUDIODRIVER");
        } else {
            setenv("SDL_AUDIODRIVER", savedDriver_.c_str(), 1);
        }
    }
    std::string savedDriver_;
};

TEST_F(SdlWaveOutputTest, PlaysAGeneratedToneAndConsumesTheBuffers) {
    setenv("SDL_AUDIODRIVER", "dummy", 0); // keep a driver the caller chose
    auto output = std::make_unique<platform::SdlWaveOutput>();
    // The device takes ownership below, so this pointer is only for watching the output and is
    // valid no longer than the device.
    platform::SdlWaveOutput* sdl = output.get();
    ASSERT_EQ(sdl->deviceCount(), 1u) << "SDL's audio did not start";
    EXPECT_EQ(sdl->formats(), platform::kAllFormats8Bit);
    AudioDevice device(std::move(output), 22050, true);
    ASSERT_TRUE(device.isOpen());

    // One second of tone, longer than the 280 ms that the four awaited buffers last.
    const auto tone = RiffBuilder().format(pcmFormat(1, 22050, 16)).samples(sinePcm(1, 22050, 16, 22050, 440)).bytes();
    SoundHandle sound = parseSound(tone, device.outputFormat());
    ASSERT_TRUE(sound);
    device.playSound(sound.get(), 1, true);
    // Four buffers of 70 ms: SDL's thread has taken them in real time.
    EXPECT_TRUE(waitFor([&] { return sdl->buffersPlayed() >= 4; }, 10s));
    device.stopChannel(1);
    // Only the test's handle is left, so the stopped channel has given its reference back.
    EXPECT_EQ(sound->referenceCount(), 1);
}

TEST_F(SdlWaveOutputTest, TheDiskDriverReceivesExactlyTheMixedBytes) {
    const std::filesystem::path file = testing::tempPath("kestrel-sdl-disk-audio", "raw");
    // Bytes left from an earlier run could otherwise satisfy the search at the end.
    std::filesystem::remove(file);
    // Unlike the tone test, this one replaces a driver the caller chose, as only the disk driver
    // leaves bytes to compare. Both variables are set before the output is created.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // Values from -125 to 125 in a pattern that repeats only after 251 samples, so lost, doubled
    // or shifted bytes break the match.
    std::vector<int> samples(2 * 3000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>((i * 37) % 251) - 125;
    SoundHandle sound = signedSound(samples, 2, 22050);
    {
        // The inner scope destroys the device and its output before the file is read.
        auto output = std::make_unique<platform::SdlWaveOutput>();
        platform::SdlWaveOutput* sdl = output.get();
        if (sdl->deviceCount() == 0) GTEST_SKIP() << "SDL's disk driver is not available";
        AudioDevice device(std::move(output), 22050, true);
        if (!device.isOpen()) GTEST_SKIP() << "SDL's disk driver is not available";
        device.playSound(sound.get(), 2, false);
        ASSERT_TRUE(waitFor([&] { return sdl->buffersPlayed() >= 2; }, 10s));
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(file);

    // The two buffers of the sound, 3000 frames then silence, somewhere in
    // the file after whatever silence SDL wrote before them.
    std::vector<uint8_t> expected(2 * 2 * Mixer::kBufferFrames, 128);
    for (size_t i = 0; i < samples.size(); ++i)
        expected[i] = static_cast<uint8_t>(samples[i] + 128);
    // A search instead of a comparison at a fixed offset, since the amount of silence in front is
    // not known.
    const auto found = std::search(written.begin(), written.end(), expected.begin(), expected.end());
    EXPECT_NE(found, written.end()) << written.size() << " bytes written";
}

TEST(RecordingWaveOutputTest, PlaysInVirtualTimeAndWritesAWavFileThatReadsBack) {
    platform::RecordingWaveOutput output;
    int doneCalls = 0;
    ASSERT_TRUE(output.open(0, WaveFormat::pcm8(2, 22050), [&] { ++doneCalls; }));
    EXPECT_FALSE(output.open(0, WaveFormat::pcm8(2, 22050), [] {})) << "already open";

    platform::WaveBuffer buffer;
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    // The buffer only points at the bytes, so the vector has to outlive its playback.
    buffer.data = data.data();
    buffer.lengthBytes = 100;
    output.write(buffer);
    // 20 steps of 1 ms at 22050 Hz are 441 frames: the 50 frames of the
    // buffer, then silence.
    for (int i = 0; i < 20; ++i)
        output.advanceMs(1);
    // The 50 frames last about 2.3 ms, so the buffer ends during the third step and is reported
    // once, not again in the silence after it.
    EXPECT_TRUE(buffer.done.load());
    EXPECT_EQ(doneCalls, 1);
    const std::vector<uint8_t> recording = output.recording();
    // A step is 22.05 frames. Dropping the fraction each time would give 440 frames after 20
    // steps, so 441 shows that it is carried over.
    ASSERT_EQ(recording.size(), 2u * 441);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), recording.begin()));
    EXPECT_TRUE(std::all_of(recording.begin() + 100, recording.end(), [](uint8_t b) { return b == 128; }));

    const std::filesystem::path file = testing::tempPath("kestrel-recording-test", "wav");
    ASSERT_TRUE(output.writeWav(file));
    SoundHandle readBack = loadSoundFile(file.string(), WaveFormat::pcm8(2, 22050));
    std::filesystem::remove(file);
    ASSERT_TRUE(readBack);
    ASSERT_EQ(readBack->sizeBytes(), recording.size());
    for (size_t i = 0; i < recording.size(); ++i) {
        // The recording is unsigned and the decoded sound signed; flipping the top bit converts
        // between them, so 128 becomes 0.
        ASSERT_EQ(readBack->dataStart()[i], static_cast<uint8_t>(recording[i] ^ 0x80)) << i;
    }

    // Reset hands queued buffers back; after close nothing is played.
    buffer.done.store(false);
    output.write(buffer);
    // No time passes between write and reset, so the flag and the second callback come from the
    // reset alone.
    output.reset();
    EXPECT_TRUE(buffer.done.load());
    EXPECT_EQ(doneCalls, 2);
    output.close();
    output.advanceMs(10);
    // Still the 441 frames from before: neither the reset buffer nor the 10 ms after closing added
    // a byte.
    EXPECT_EQ(output.recording().size(), 2u * 441);
}

} // namespace
} // namespace kestrel::sound
