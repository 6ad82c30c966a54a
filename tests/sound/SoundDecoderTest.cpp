/*
 * Feeds sound files built in memory, whole and broken, to the decoder and checks the signed 8-bit
 * samples that come out. Most tests follow one path: a builder puts the chunks together, the
 * parser converts them to a wanted output format, and the test compares size, level or measured
 * frequency, or expects an empty handle. The last test goes through real files and the global
 * audio device, which has to be null when it starts and is set back to null before it ends.
 */
#include "sound/SoundDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/headless/RecordingWaveOutput.h"
#include "sound/AudioDevice.h"
#include "tests/sound/SoundTestSupport.h"

namespace kestrel::sound {
namespace {

using platform::WaveFormat;
using namespace testing;

// One frame in this format is 2 bytes, which the byte counts below rest on.
const WaveFormat kOut = WaveFormat::pcm8(2, 22050);

// The bytes of a string literal, embedded zeros included, without the final zero.
template <size_t N> std::vector<uint8_t> bytesOf(const char (&text)[N]) {
    // N counts the closing zero, hence the minus one. Taking the length from the array type keeps
    // the zeros inside RIFF headers, where a string length would stop.
    return std::vector<uint8_t>(text, text + N - 1);
}

// Test bytes that wrap modulo 256: index 37 gives 259, stored as 3. As 7 is odd, no value repeats
// within 256 bytes, so a shifted or swapped sample would show in a comparison.
std::vector<uint8_t> ramp(size_t n) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * 7);
    return out;
}

// A length of 0 is a valid, empty sound and differs from -1, where the parser returns no sound.
struct ParseCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // -1: no sound; otherwise the length in bytes of the sound in kOut.
    int64_t soundBytes;
};

// Each broken format starts as a valid one and has a single field changed, so a refusal can be
// traced to that field.
std::vector<ParseCase> parseCases() {
    const WaveFormat out = kOut;
    const WaveFormat mono8 = pcmFormat(1, 22050, 8);
    WaveFormat wrongAverage = out;
    // This field alone is no reason to refuse a file: the row that uses it still expects all 100
    // bytes.
    wrongAverage.avgBytesPerSec = 12345;
    WaveFormat noChannels = out;
    noChannels.channels = 0;
    WaveFormat noRate = out;
    noRate.samplesPerSec = 0;
    WaveFormat slowRate = mono8;
    slowRate.samplesPerSec = 1;
    WaveFormat fastRate = mono8;
    fastRate.samplesPerSec = 4000000000u;
    WaveFormat mp3 = mono8;
    mp3.formatTag = 0x55;
    // Starts from 16 bits so that the block size stays a plausible 2 bytes; 8-bit arithmetic with
    // 12 would give 1.
    WaveFormat bits12 = pcmFormat(1, 22050, 16);
    bits12.bitsPerSample = 12;
    const std::vector<uint8_t> hundred = ramp(100);

    // Sizes are in output bytes. The mono 11025 Hz row has 100 one-byte frames, which become 200
    // frames at 22050 Hz and 400 bytes in stereo. The oversized "junk" chunk has its contents at
    // offset 20; adding 0xFFFFFFF0 to that in 32 bits would wrap to 4, back inside the file,
    // whereas the row expects the skip to run past the end and find no format.
    return {
        {"11 bytes", std::vector<uint8_t>(11, 'R'), -1},
        {"the output format, copied", RiffBuilder().format(out).samples(hundred).bytes(), 100},
        {"a fact chunk before fmt, 8-bit mono 11025 Hz",
         RiffBuilder().chunk("fact", {100, 0, 0, 0}).format(pcmFormat(1, 11025, 8)).samples(hundred).bytes(), 400},
        {"a wrong average-bytes field", RiffBuilder().format(wrongAverage).samples(hundred).bytes(), 100},
        {"an odd-sized chunk before data, padded",
         RiffBuilder().format(out).chunk("LIST", {1, 2, 3}).samples(hundred).bytes(), 100},
        {"data before fmt", RiffBuilder().samples(hundred).format(out).bytes(), 100},
        {"a later data chunk replaces an earlier one",
         RiffBuilder().format(out).samples(ramp(10)).samples(hundred).bytes(), 100},
        {"an extra-size field and extension bytes in fmt",
         RiffBuilder()
             .chunk("fmt ",
                    [] {
                        // 18 bytes and one more make 19, so the builder also adds a pad byte,
                        // which the parser has to step over to reach the data chunk.
                        auto f = formatBytes(WaveFormat::pcm8(2, 22050), true);
                        f.push_back(9);
                        return f;
                    }())
             .samples(hundred)
             .bytes(),
         100},
        {"truncated data plays what is there", RiffBuilder().format(out).chunk("data", hundred, 1000).bytes(), 100},
        {"a data size near 2^32", RiffBuilder().format(out).chunk("data", hundred, 0xFFFFFFFF).bytes(), 100},
        {"an empty data chunk", RiffBuilder().format(out).samples({}).bytes(), 0},
        {"no fmt", RiffBuilder().samples(hundred).bytes(), -1},
        {"no data", RiffBuilder().format(out).bytes(), -1},
        {"only the RIFF header", RiffBuilder().bytes(), -1},
        {"a fmt of 2 bytes", RiffBuilder().chunk("fmt ", {1, 0}).samples(hundred).bytes(), -1},
        {"a fmt cut short by the end", RiffBuilder().samples(hundred).chunk("fmt ", {1, 0, 2, 0}, 16).bytes(), -1},
        {"a chunk size near 2^32 before fmt",
         RiffBuilder().chunk("junk", {1, 2}, 0xFFFFFFF0).format(out).samples(hundred).bytes(), -1},
        {"a chunk header cut short",
         [&] {
             // Three bytes cannot hold the 8-byte chunk header. They come after a complete format
             // and data, so the sound found by then still counts.
             auto b = RiffBuilder().format(out).samples(hundred).bytes();
             b.insert(b.end(), {'d', 'a', 't'});
             return b;
         }(),
         100},
        {"zero channels", RiffBuilder().format(noChannels).samples(hundred).bytes(), -1},
        {"a zero rate", RiffBuilder().format(noRate).samples(hundred).bytes(), -1},
        {"a rate of 1 Hz", RiffBuilder().format(slowRate).samples(hundred).bytes(), -1},
        {"a rate of 4 GHz", RiffBuilder().format(fastRate).samples(hundred).bytes(), -1},
        {"a format tag no converter takes", RiffBuilder().format(mp3).samples(hundred).bytes(), -1},
        {"12 bits per sample", RiffBuilder().format(bits12).samples(hundred).bytes(), -1},
        {"RIFF but not WAVE, taken as Ogg", bytesOf("RIFF\x10\0\0\0AVI LIST\0\0\0\0"), -1},
        {"text that is neither RIFF nor Ogg", bytesOf("this is not a sound at all"), -1},
        {"an Ogg capture pattern and garbage", bytesOf("OggS\0\x02garbagegarbagegarbagegarbage"), -1},
    };
}

TEST(SoundDecoderTest, ParsesTheTableOfFilesAndRefusesBrokenOnes) {
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.name);
        SoundHandle sound = parseSound(c.bytes, kOut);
        // Failure is an empty handle, not an exception, and the loop goes on to the next row.
        if (c.soundBytes < 0) {
            EXPECT_FALSE(sound);
            continue;
        }
        ASSERT_TRUE(sound);
        EXPECT_TRUE(sound->format().sameSamples(kOut));
        // The returned handle holds the only reference, so the parser must not leave one of its
        // own behind.
        EXPECT_EQ(sound->referenceCount(), 1);
        EXPECT_EQ(static_cast<int64_t>(sound->sizeBytes()), c.soundBytes);
    }
}

TEST(SoundDecoderTest, SamplesInTheOutputFormatAreCopiedAndTurnedSigned) {
    // WAV stores 8-bit samples unsigned around 0x80, and the decoder's output is signed around 0.
    // Subtracting 128 maps 0x80 to 0, 0x00 to -128 and 0x10 to -112.
    const std::vector<uint8_t> samples = {0x80, 0x00, 0xFF, 0x7F, 0x81, 0x10};
    const std::vector<int> expected = {0, -128, 127, -1, 1, -112};
    SoundHandle sound = parseSound(RiffBuilder().format(kOut).samples(samples).bytes(), kOut);
    ASSERT_TRUE(sound);
    const auto* s = reinterpret_cast<const int8_t*>(sound->dataStart());
    EXPECT_EQ(std::vector<int>(s, s + sound->sizeBytes()), expected);

    // A wrong average-bytes field sends the same samples through the
    // converter, which at the same rate and channels keeps them; a trailing
    // half frame becomes a frame of silence.
    WaveFormat wrongAverage = kOut;
    wrongAverage.avgBytesPerSec = 1;
    std::vector<uint8_t> withHalfFrame = samples;
    // Seven bytes are three stereo frames and one odd byte. The result has 8 bytes, and the odd
    // 0x90 does not appear in it.
    withHalfFrame.push_back(0x90);
    sound = parseSound(RiffBuilder().format(wrongAverage).samples(withHalfFrame).bytes(), kOut);
    ASSERT_TRUE(sound);
    // The old pointer led into the previous sound, so it has to be taken again after the handle
    // changes.
    s = reinterpret_cast<const int8_t*>(sound->dataStart());
    std::vector<int> padded = expected;
    padded.insert(padded.end(), {0, 0});
    EXPECT_EQ(std::vector<int>(s, s + sound->sizeBytes()), padded);
}

TEST(SoundDecoderTest, MakeDecodedSoundKeepsWiderSamplesAndClearsThePcmExtraSize) {
    // With 16-bit samples the bytes stay as they are, without the sign change that 8-bit samples
    // get. The three bytes are not even a whole number of samples, and all of them are kept.
    WaveFormat format = pcmFormat(1, 22050, 16);
    format.extraSize = 22;
    const std::vector<uint8_t> samples = {0x80, 0x01, 0xFF};
    DecodedSound* sound = makeDecodedSound(format, samples);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(sound->dataStart(), sound->dataEnd()), samples);
    EXPECT_EQ(sound->format().extraSize, 0);
    // A raw pointer comes back here instead of a handle, so the test gives up the reference
    // itself.
    sound->release();

    // Only the tag differs from the first call, which shows that the tag decides whether the extra
    // size is cleared. Compressed formats need it to describe the bytes that follow their header.
    format.formatTag = platform::kWaveFormatImaAdpcm;
    sound = makeDecodedSound(format, samples);
    EXPECT_EQ(sound->format().extraSize, 22);
    sound->release();
}

struct ConversionCase {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
};

// Covers 16 sources: two widths, four rates and two channel counts. Length, pitch and the tail are
// checked separately, since a resampler can get one right and another wrong.
TEST(SoundDecoderTest, ConvertsPcmOfEveryRateAndWidthToTheDeviceFormatKeepingItsFrequency) {
    constexpr double kSeconds = 0.5;
    // At the output rate a period of 441 Hz is exactly 50 frames.
    constexpr double kFrequency = 441;
    for (uint16_t bits : {uint16_t{8}, uint16_t{16}}) {
        for (uint32_t rate : {8000u, 11025u, 22050u, 44100u}) {
            for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
                SCOPED_TRACE(std::to_string(bits) + "-bit " + std::to_string(rate) + " Hz, " +
                             std::to_string(channels) + " channels");
                // Truncates: half a second at 11025 Hz is 5512 frames, not 5512.5.
                const auto frames = static_cast<size_t>(kSeconds * rate);
                const std::vector<uint8_t> data = sinePcm(channels, rate, bits, frames, kFrequency);
                SoundHandle sound =
                    parseSound(RiffBuilder().format(pcmFormat(channels, rate, bits)).samples(data).bytes(), kOut);
                ASSERT_TRUE(sound);
                EXPECT_TRUE(sound->format().sameSamples(kOut));

                // At least the estimate (single precision, truncated), and
                // no more than a frame beyond it.
                const float estimate = (8.0f / static_cast<float>(bits)) * (22050.0f / static_cast<float>(rate)) *
                                       (2.0f / static_cast<float>(channels)) * static_cast<float>(data.size());
                // For 16-bit mono at 11025 Hz the source has 11024 bytes, and 0.5 * 2 * 2 * 11024
                // gives 22048 bytes, or 11024 stereo frames.
                const auto estimateBytes = static_cast<size_t>(estimate);
                EXPECT_GE(sound->sizeBytes(), estimateBytes);
                EXPECT_LE(sound->sizeBytes(), estimateBytes + 2);

                const size_t n = frameCount(*sound);
                for (uint16_t c = 0; c < 2; ++c) {
                    // The first and last tenth are left out so that effects at the ends do not
                    // disturb the measure. Both channels are checked, so a mono source has to
                    // reach the right one too.
                    EXPECT_NEAR(measuredFrequency(*sound, c, n / 10, n - n / 10), kFrequency, kFrequency * 0.01);
                }
                // The end of the sine survives the resampler: its last 10 ms
                // are not silent.
                const auto* s = reinterpret_cast<const int8_t*>(sound->dataStart());
                int peak = 0;
                // 220 frames are 10 ms and more than four periods, so a full swing falls within
                // them. The source amplitude of one half peaks near 64, which leaves room above
                // the limit of 40.
                for (size_t i = (n - 220) * 2; i < n * 2; ++i)
                    peak = std::max(peak, std::abs(static_cast<int>(s[i])));
                EXPECT_GT(peak, 40);
            }
        }
    }
}

TEST(SoundDecoderTest, ConvertsWideAndFloatPcmAndToMonoOutputs) {
    // 24-bit, 32-bit and float sources of a full-scale square wave of 4
    // frames up, 4 down, at the output rate: the levels survive the widths.
    struct WideCase {
        uint16_t tag;
        uint16_t bits;
    };
    // The two integer widths share a tag and the two 32-bit cases share a width, so the decoder
    // has to look at both fields.
    for (const WideCase& c : {WideCase{platform::kWaveFormatPcm, 24}, WideCase{platform::kWaveFormatPcm, 32},
                              WideCase{platform::kWaveFormatIeeeFloat, 32}}) {
        SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.bits));
        WaveFormat format = pcmFormat(1, 22050, c.bits);
        // The helper fills in the PCM tag, so the float case has to replace it.
        format.formatTag = c.tag;
        std::vector<uint8_t> data;
        for (int i = 0; i < 64; ++i) {
            // Frames 0 to 3 are high, 4 to 7 low, and so on.
            const bool high = (i / 4) % 2 == 0;
            if (c.tag == platform::kWaveFormatIeeeFloat) {
                const float v = high ? 0.5f : -0.5f;
                uint32_t bitsOfV;
                // Copies the bit pattern of the float; a cast would convert its value to an
                // integer.
                std::memcpy(&bitsOfV, &v, 4);
                putU32(data, bitsOfV);
            } else {
                // Half of the 32-bit range, like the 0.5 of the float case, so each width should
                // give about 64 in 8 bits.
                const int32_t v = high ? 0x40000000 : -0x40000000;
                const auto u = static_cast<uint32_t>(v);
                // Writes the top bytes of the value, lowest first. For 24 bits b runs from 1 to 3
                // and gives 00 00 40; for 32 bits it starts at 0 and gives 00 00 00 40.
                for (int b = 4 - c.bits / 8; b < 4; ++b)
                    data.push_back(static_cast<uint8_t>(u >> (8 * b)));
            }
        }
        // Rate and channel count match the source, so the 64 frames become exactly 64 bytes.
        const WaveFormat mono = WaveFormat::pcm8(1, 22050);
        SoundHandle sound = parseSound(RiffBuilder().format(format).samples(data).bytes(), mono);
        ASSERT_TRUE(sound);
        ASSERT_EQ(sound->sizeBytes(), 64u);
        const auto* s = reinterpret_cast<const int8_t*>(sound->dataStart());
        // Index 1 lies in the first high run and index 5 in the first low run, neither of them
        // right at a change of level.
        EXPECT_NEAR(s[1], 64, 1);
        EXPECT_NEAR(s[5], -64, 1);
    }
}

// G.711 mu-law of a 16-bit sample.
uint8_t muLaw(int16_t sample) {
    // The bias of 132 puts a bit at position 7 or above even for silence, so every magnitude has a
    // segment to fall in.
    constexpr int kBias = 0x84;
    int sign = sample < 0 ? 0x80 : 0;
    // Clipping at 32635 leaves room for the bias: the sum is at most 32767 and stays within 15
    // bits. Widening to int first lets -32768 be negated.
    int magnitude = std::min(std::abs(static_cast<int>(sample)), 32635) + kBias;
    int exponent = 7;
    // Finds the highest set bit: bit 14 means exponent 7, bit 7 means 0.
    for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    // Takes the four bits below the highest one. For 1000 the biased value is 1132, the exponent 3
    // and the mantissa 1, which makes 0x31; mu-law stores it inverted, as 0xCE.
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

std::vector<uint8_t> adpcmFormatChunk(uint16_t tag, uint16_t blockAlign, uint16_t samplesPerBlock) {
    WaveFormat format{tag, 1, 22050, 0, blockAlign, 4, 0};
    // Blocks per second times bytes per block: 22050 * 256 / 505 gives 11177.
    format.avgBytesPerSec = 22050u * blockAlign / samplesPerBlock;
    std::vector<uint8_t> chunk = formatBytes(format);
    if (tag == platform::kWaveFormatImaAdpcm) {
        // The extra size is written by hand because the helper above stops after 16 bytes. It
        // covers just the samples-per-block field.
        putU16(chunk, 2);
        putU16(chunk, samplesPerBlock);
    } else {
        static const int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                    {240, 0}, {460, -208}, {392, -232}};
        // 32 bytes follow: 2 for samples per block, 2 for the number of pairs and 7 pairs of 4
        // bytes. A wrong count here would contradict the chunk.
        putU16(chunk, 32);
        putU16(chunk, samplesPerBlock);
        putU16(chunk, 7);
        for (const auto& pair : kCoefficients) {
            // Negative coefficients go out in two's complement: -256 becomes 0xFF00.
            putU16(chunk, static_cast<uint16_t>(pair[0]));
            putU16(chunk, static_cast<uint16_t>(pair[1]));
        }
    }
    return chunk;
}

TEST(SoundDecoderTest, ExpandsAdpcmBlockByBlockAndPadsToTheEstimate) {
    // Blocks whose nibbles are all 0 hold their header's sample throughout:
    // 0, +8192 and -8192, which are 0, 32 and -32 in 8 bits.
    struct AdpcmCase {
        const char* name;
        uint16_t tag;
        uint16_t samplesPerBlock;
    };
    // The sample counts follow from 256-byte blocks. IMA has a 4-byte header holding one sample,
    // so 252 * 2 + 1 = 505; MS has a 7-byte header holding two, so 249 * 2 + 2 = 500.
    for (const AdpcmCase& c : {AdpcmCase{"IMA ADPCM", platform::kWaveFormatImaAdpcm, 505},
                               AdpcmCase{"MS ADPCM", platform::kWaveFormatAdpcm, 500}}) {
        SCOPED_TRACE(c.name);
        constexpr uint16_t kBlockAlign = 256;
        std::vector<uint8_t> data;
        for (int16_t level : {int16_t{0}, int16_t{8192}, int16_t{-8192}}) {
            std::vector<uint8_t> block;
            if (c.tag == platform::kWaveFormatImaAdpcm) {
                putU16(block, static_cast<uint16_t>(level)); // predictor, then step index 0 and a reserved byte
                // At index 0 the step is 7, and a zero nibble adds 7 >> 3 = 0, so the predictor
                // does not drift.
                putU16(block, 0);
            } else {
                block.push_back(0); // coefficient pair 0: predict the previous sample
                putU16(block, 16);  // delta
                // Both starting samples of the header are equal, so the block holds its level from
                // the first frame.
                putU16(block, static_cast<uint16_t>(level));
                putU16(block, static_cast<uint16_t>(level));
            }
            block.resize(kBlockAlign, 0);
            data.insert(data.end(), block.begin(), block.end());
        }
        const auto bytes =
            RiffBuilder().chunk("fmt ", adpcmFormatChunk(c.tag, kBlockAlign, c.samplesPerBlock)).samples(data).bytes();
        SoundHandle sound = parseSound(bytes, kOut);
        ASSERT_TRUE(sound);
        // The estimate (two output bytes per 4-bit sample, twice for stereo)
        // exceeds the samples the blocks hold: the rest is silence.
        EXPECT_EQ(frameCount(*sound), 3u * kBlockAlign * 2);
        const auto* s = reinterpret_cast<const int8_t*>(sound->dataStart());
        const size_t perBlock = c.samplesPerBlock;
        for (size_t frame = 0; frame < frameCount(*sound); ++frame) {
            // For IMA, frames 0 to 504 are 0, 505 to 1009 are 32 and 1010 to 1514 are -32. The
            // last 21 of the 1536 frames are padding.
            const int expected = frame < perBlock ? 0 : frame < 2 * perBlock ? 32 : frame < 3 * perBlock ? -32 : 0;
            ASSERT_EQ(s[2 * frame], expected) << "frame " << frame;
            ASSERT_EQ(s[2 * frame + 1], expected) << "frame " << frame;
        }
    }
}

TEST(SoundDecoderTest, ExpandsMuLawAndALaw) {
    std::vector<uint8_t> data;
    for (size_t i = 0; i < 8000; ++i) {
        data.push_back(
            muLaw(static_cast<int16_t>(16000 * std::sin(2 * std::numbers::pi * 441 * static_cast<double>(i) / 11025))));
    }
    const WaveFormat muLawFormat{platform::kWaveFormatMulaw, 1, 11025, 11025, 1, 8, 0};
    SoundHandle sound = parseSound(RiffBuilder().format(muLawFormat).samples(data).bytes(), kOut);
    ASSERT_TRUE(sound);
    // The rate doubles from 11025 to 22050 Hz, so 8000 source samples give 16000 frames.
    EXPECT_EQ(frameCount(*sound), 16000u);
    EXPECT_NEAR(measuredFrequency(*sound, 0, 1000, 15000), 441, 4.41);

    // A-law 0xD5 is the smallest positive level: silence in 8 bits.
    const WaveFormat aLawFormat{platform::kWaveFormatAlaw, 2, 22050, 44100, 2, 8, 0};
    // 400 bytes in stereo are 200 frames, at the output rate already.
    sound = parseSound(RiffBuilder().format(aLawFormat).samples(std::vector<uint8_t>(400, 0xD5)).bytes(), kOut);
    ASSERT_TRUE(sound);
    ASSERT_EQ(frameCount(*sound), 200u);
    for (size_t i = 0; i < sound->sizeBytes(); ++i)
        ASSERT_EQ(sound->dataStart()[i], 0) << i;
}

TEST(SoundDecoderTest, AnAdpcmHeaderWithZeroBitsIsRefused) {
    // The later "fmt " replaces the valid one; 0 bits per sample is no format.
    WaveFormat zeroBits{platform::kWaveFormatImaAdpcm, 1, 22050, 11100, 256, 4, 0};
    zeroBits.bitsPerSample = 0;
    // The 512 data bytes are two whole blocks, so their length gives no cause for a refusal.
    EXPECT_FALSE(parseSound(RiffBuilder()
                                .chunk("fmt ", adpcmFormatChunk(platform::kWaveFormatImaAdpcm, 256, 505))
                                .chunk("fmt ", formatBytes(zeroBits))
                                .samples(std::vector<uint8_t>(512, 0))
                                .bytes(),
                            kOut));
}

TEST(SoundDecoderTest, LoadsFilesByPathAndUsesTheAudioDevicesFormat) {
    const std::filesystem::path path = testing::tempPath("kestrel-sound-load-test", "wav");
    {
        const auto bytes = RiffBuilder().format(pcmFormat(1, 11025, 8)).samples(ramp(50)).bytes();
        // The stream lives in its own scope: its destructor flushes and closes the file before
        // anything loads it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    SoundHandle sound = loadSoundFile(path.string(), kOut);
    ASSERT_TRUE(sound);
    // 50 frames at 11025 Hz double at the output rate.
    EXPECT_EQ(frameCount(*sound), 100u);
    EXPECT_FALSE(loadSoundFile("/nonexistent/kestrel/sound.wav", kOut));
    EXPECT_FALSE(loadSoundFile(std::filesystem::temp_directory_path().string(), kOut)) << "a folder";

    // Without an audio device there is no format to convert to.
    ASSERT_EQ(theAudioDevice, nullptr);
    EXPECT_FALSE(loadSoundFile(path.string()));
    // The recorder offers only 22 kHz mono, so the device falls back from the stereo asked for.
    // The format checked below therefore differs from kOut and can only have come from the device.
    AudioDevice device(std::make_unique<platform::RecordingWaveOutput>(platform::kFormat2M08), 22050, true);
    theAudioDevice = &device;
    sound = loadSoundFile(path.string());
    // Cleared before the assertions, because a failing one returns at once and would leave the
    // global pointing at a destroyed local.
    theAudioDevice = nullptr;
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->format().sameSamples(WaveFormat::pcm8(1, 22050)));
    EXPECT_EQ(frameCount(*sound), 100u);
    std::filesystem::remove(path);
}

} // namespace
} // namespace kestrel::sound
