/*
 * Checks the mixer by playing small generated sounds and comparing the unsigned 8-bit output byte
 * for byte, where silence is 128. Most of the arithmetic is covered by one table of cases that a
 * single test runs through successive mixes. The other tests follow what a channel holds over
 * time: its reference to the sound, its position and its step, through replacing, stopping and a
 * change of output rate. Reference counts show whether the mixer has let go of a sound, since the
 * test's own handle accounts for exactly one.
 */
#include "sound/Mixer.h"

#include <gtest/gtest.h>

#include "tests/sound/SoundTestSupport.h"

namespace kestrel::sound {
namespace {

using testing::signedSound;

// One playSound call. The samples are signed values around 0, interleaved when `channels` is 2, so
// {10, -10, 20, -20} is two stereo frames.
struct Play {
    int32_t channel;
    std::vector<int> samples;
    uint16_t channels = 1;
    bool loop = false;
    uint32_t rate = 22050;
};

// Each mix asks for `frames` frames, and the mixer keeps its positions from one entry of `buffers`
// to the next.
struct MixCase {
    const char* name;
    std::vector<Play> plays;
    uint32_t frames;
    uint16_t outputChannels;
    // The output of successive mixes; an empty one means nothing was mixed.
    std::vector<std::vector<uint8_t>> buffers;
};

// An expected byte is the clipped sum of the signed samples plus 128: 100 + 20 gives 248, and 127
// + 127 gives 255. A mono sound fills both sides of a stereo frame. A stereo sound on a mono
// device is averaged and rounded down: -10 and -21 give -15.5, then -16, which is 112. A sound at
// half the output rate advances half a frame at a time, so frames 0, 0, 1, 1 are heard; at twice
// the rate, frames 0, 2, 4. A buffer in which a sound ends is still mixed, padded with 128; only
// the next one reports nothing.
const MixCase kMixCases[] = {
    {"one mono channel, then silence after its end",
     {{1, {1, -2, 3}}},
     4,
     2,
     {{129, 129, 126, 126, 131, 131, 128, 128}, {}}},
    {"one stereo channel", {{3, {10, -10, 20, -20}, 2}}, 3, 2, {{138, 118, 148, 108, 128, 128}, {}}},
    {"two channels add", {{1, {100, 50}}, {8, {20, -20}}}, 2, 2, {{248, 248, 158, 158}, {}}},
    {"the extremes of one channel reach 255 and 0", {{2, {127, -128}}}, 2, 2, {{255, 255, 0, 0}, {}}},
    {"sums clip at 255 and 0", {{1, {127, -128, 100}}, {2, {127, -128, -100}}}, 3, 2, {{255, 255, 0, 0, 128, 128}, {}}},
    {"a loop wraps across the buffer end",
     {{1, {1, 2, 3}, 1, true}},
     4,
     2,
     {{129, 129, 130, 130, 131, 131, 129, 129}, {130, 130, 131, 131, 129, 129, 130, 130}}},
    {"a stereo loop wraps by frames", {{1, {1, -1, 2, -2}, 2, true}}, 3, 2, {{129, 127, 130, 126, 129, 127}}},
    {"a sound ending exactly at the buffer end", {{1, {5, 6}}}, 2, 2, {{133, 133, 134, 134}, {}}},
    {"an empty looping sound ends at once", {{1, {}, 1, true}}, 2, 2, {{128, 128, 128, 128}, {}}},
    {"a trailing half frame of a stereo sound ends it", {{1, {4, 5, 6}, 2}}, 2, 2, {{132, 133, 128, 128}, {}}},
    {"a stereo loop with a trailing half frame", {{1, {4, 5, 6}, 2, true}}, 3, 2, {{132, 133, 132, 133, 132, 133}}},
    {"a mono device gets one value per frame", {{1, {10, -5}}, {2, {1, 1}}}, 3, 1, {{139, 124, 128}, {}}},
    {"a mono device gets the mean of a stereo sound", {{1, {10, 20, -10, -21}, 2}}, 2, 1, {{143, 112}, {}}},
    {"a sound at half the device rate repeats each frame",
     {{1, {1, 2}, 1, false, 11025}},
     5,
     2,
     {{129, 129, 129, 129, 130, 130, 130, 130, 128, 128}, {}}},
    {"a sound at twice the device rate skips frames",
     {{1, {1, 2, 3, 4, 5}, 1, false, 44100}},
     4,
     2,
     {{129, 129, 131, 131, 133, 133, 128, 128}, {}}},
};

TEST(MixerTest, MixesTheTableOfCases) {
    for (const MixCase& c : kMixCases) {
        SCOPED_TRACE(c.name);
        Mixer mixer;
        // Most cases use sounds of this rate, so that one sound frame makes one output frame. At
        // the mixer's initial 44100 each would be heard twice.
        mixer.setOutputRate(22050);
        for (const Play& play : c.plays) {
            // The handle goes away at the end of this iteration; from then on the mixer's own
            // reference keeps the sound alive.
            SoundHandle sound = signedSound(play.samples, play.channels, play.rate);
            mixer.playSound(sound.get(), play.channel, play.loop);
        }
        for (size_t b = 0; b < c.buffers.size(); ++b) {
            SCOPED_TRACE("buffer " + std::to_string(b));
            const std::vector<uint8_t>& expected = c.buffers[b];
            // Sized for stereo whatever the case asks for, and filled with a value other than
            // silence, so that a mix that returns false can be shown to have written nothing.
            std::vector<uint8_t> out(2 * c.frames, 0x55);
            const bool mixed = mixer.mix(out.data(), c.frames, c.outputChannels);
            ASSERT_EQ(mixed, !expected.empty());
            if (!mixed) {
                EXPECT_EQ(out, std::vector<uint8_t>(2 * c.frames, 0x55)) << "left untouched";
                continue;
            }
            // A mono mix fills only the first half, so the unused tail is cut off before
            // comparing.
            out.resize(c.frames * c.outputChannels);
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(MixerTest, TheSameSoundOnTwoChannelsMixesTwiceAndHoldsTwoReferences) {
    Mixer mixer;
    mixer.setOutputRate(22050);
    SoundHandle sound = signedSound({40, -70, 3});
    mixer.playSound(sound.get(), 1, false);
    mixer.playSound(sound.get(), 5, false);
    // One reference is the handle's and one is held by each of the two channels.
    EXPECT_EQ(sound->referenceCount(), 3);

    std::vector<uint8_t> out(6);
    ASSERT_TRUE(mixer.mix(out.data(), 3, 2));
    // Doubled and clipped: 40 + 40 + 128 is 208, -70 - 70 + 128 is -12 and becomes 0, 3 + 3 + 128
    // is 134.
    EXPECT_EQ(out, (std::vector<uint8_t>{208, 208, 0, 0, 134, 134}));
    // Both channels reached the end and released their references.
    EXPECT_EQ(sound->referenceCount(), 1);
    EXPECT_FALSE(mixer.isPlaying(1));
    EXPECT_FALSE(mixer.isPlaying(5));
}

TEST(MixerTest, ReplacingASoundReleasesItAndPlaysTheNewOneFromItsStart) {
    Mixer mixer;
    mixer.setOutputRate(22050);
    SoundHandle first = signedSound({1, 2, 3, 4}, 1, 22050);
    SoundHandle second = signedSound({-1, -2}, 1, 22050);
    mixer.playSound(first.get(), 4, true);
    std::vector<uint8_t> out(4);
    // Moves the first sound on by one frame, so that a position carried over to its replacement
    // would show in the next output.
    ASSERT_TRUE(mixer.mix(out.data(), 1, 2));
    mixer.playSound(second.get(), 4, false);
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(second->referenceCount(), 2);
    ASSERT_TRUE(mixer.mix(out.data(), 2, 2));
    EXPECT_EQ(out, (std::vector<uint8_t>{127, 127, 126, 126}));

    // Restarting the sound that plays on the channel starts it over.
    mixer.playSound(first.get(), 4, false);
    mixer.playSound(first.get(), 4, false);
    // Two, not three: the restart gives up the channel's earlier reference as it takes a new one.
    EXPECT_EQ(first->referenceCount(), 2);
    ASSERT_TRUE(mixer.mix(out.data(), 2, 2));
    EXPECT_EQ(out, (std::vector<uint8_t>{129, 129, 130, 130}));
}

TEST(MixerTest, StoppingReleasesTheSoundAndSilencesTheChannel) {
    Mixer mixer;
    mixer.setOutputRate(22050);
    SoundHandle sound = signedSound({9, 9, 9}, 1, 22050);
    mixer.playSound(sound.get(), 2, true);
    mixer.stopChannel(2);
    EXPECT_FALSE(mixer.isPlaying(2));
    EXPECT_EQ(sound->referenceCount(), 1);
    std::vector<uint8_t> out(4);
    EXPECT_FALSE(mixer.mix(out.data(), 2, 2));
    mixer.stopChannel(2); // a free channel: nothing happens
}

TEST(MixerTest, ChannelNumbersOutsideOneToEightAndNullSoundsAreIgnored) {
    Mixer mixer;
    SoundHandle sound = signedSound({1});
    // The values next to the valid range on both sides, and one far beyond it.
    for (int32_t channel : {-1, 0, 9, 100}) {
        mixer.playSound(sound.get(), channel, false);
        mixer.stopChannel(channel);
        EXPECT_FALSE(mixer.isPlaying(channel));
    }
    mixer.playSound(nullptr, 1, false);
    EXPECT_FALSE(mixer.isPlaying(1));
    EXPECT_EQ(sound->referenceCount(), 1);
}

// The step is in 1/65536 of a sample and counts interleaved samples, not frames. At 44100 Hz
// output a 22050 Hz mono sound moves 0.5 sample per output frame, 0x8000; a stereo one moves two
// samples per frame, so 0x10000. Halving the output rate doubles both.
TEST(MixerTest, ChangingTheOutputRateRecomputesTheStepOfPlayingChannels) {
    Mixer mixer;
    EXPECT_EQ(mixer.outputRate(), 44100u);
    SoundHandle mono = signedSound({1, 2}, 1, 22050);
    SoundHandle stereo = signedSound({1, 2}, 2, 22050);
    mixer.playSound(mono.get(), 1, true);
    mixer.playSound(stereo.get(), 2, true);
    EXPECT_EQ(mixer.channel(1).step, 0x8000u);
    EXPECT_EQ(mixer.channel(2).step, 0x10000u);
    mixer.setOutputRate(22050);
    EXPECT_EQ(mixer.channel(1).step, 0x10000u);
    EXPECT_EQ(mixer.channel(2).step, 0x20000u);
    mixer.setOutputRate(11025);
    EXPECT_EQ(mixer.channel(1).step, 0x20000u);
}

TEST(MixerTest, AFullBufferOfEightChannelsStaysWithinTheSound) {
    // Sounds of every length around a buffer, looping or not, at steps of a
    // fraction of a frame and of several frames: the readers never pass the
    // end (the sanitized build checks the reads) and the output is complete.
    Mixer mixer;
    mixer.setOutputRate(22050);
    std::vector<SoundHandle> sounds;
    for (uint32_t rate : {7000u, 22050u, 30000u, 65000u}) {
        for (size_t length : {1u, 2u, 3u, 1535u, 1536u, 1537u, 3073u}) {
            // The same samples are also read as stereo, where an odd length leaves half a frame at
            // the end.
            for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
                std::vector<int> samples(length);
                for (size_t i = 0; i < length; ++i)
                    samples[i] = static_cast<int>(i % 7) - 3;
                sounds.push_back(signedSound(samples, channels, rate));
            }
        }
    }
    std::vector<uint8_t> out(2 * Mixer::kBufferFrames);
    for (size_t i = 0; i < sounds.size(); ++i) {
        // Sounds go round channels 1 to 8, replacing whatever still plays there. Every third one
        // loops, and as 3 does not divide 8 the loops fall on different channels in each round.
        mixer.playSound(sounds[i].get(), static_cast<int32_t>(i % 8) + 1, i % 3 == 0);
        // Mixes once all eight channels have been given a sound. The 56 sounds make seven full
        // rounds, so none is left unmixed.
        if (i % 8 == 7) {
            for (int b = 0; b < 3; ++b)
                mixer.mix(out.data(), Mixer::kBufferFrames, 2);
        }
    }
    // A looping sound does not end by itself, so its channel would still hold a reference when the
    // counts are checked.
    for (int32_t channel = 1; channel <= 8; ++channel)
        mixer.stopChannel(channel);
    for (const SoundHandle& sound : sounds)
        EXPECT_EQ(sound->referenceCount(), 1);
}

} // namespace
} // namespace kestrel::sound
