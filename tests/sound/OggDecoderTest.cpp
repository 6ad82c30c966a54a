#include "sound/OggDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "sound/SoundDecoder.h"
#include "tests/sound/OggSineEncoder.h"
#include "tests/sound/SoundTestSupport.h"

namespace kestrel::sound {
namespace {

using platform::WaveFormat;
using namespace testing;

const WaveFormat kOut = WaveFormat::pcm8(2, 22050);

const OggSineEncoder& encoder() { return OggSineEncoder::instance(); }

// The length in bytes of the Ogg pages at the start of `stream` that hold the
// three Vorbis headers (the encoder flushes them onto pages of their own).
size_t headerPagesBytes(const std::vector<uint8_t>& stream) {
    size_t offset = 0;
    for (int page = 0; page < 2 && offset + 27 <= stream.size(); ++page) {
        const size_t segments = stream[offset + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += stream[offset + 27 + i];
        offset += 27 + segments + body;
    }
    return offset;
}

// `stream` with the granule position (the length in frames) of its last page
// set to `granule`, the page's checksum recomputed.
std::vector<uint8_t> withLastGranule(std::vector<uint8_t> stream, uint64_t granule) {
    size_t page = stream.size() - 4;
    while (page > 0 && std::memcmp(stream.data() + page, "OggS", 4) != 0)
        --page;
    for (int i = 0; i < 8; ++i)
        stream[page + 6 + static_cast<size_t>(i)] = static_cast<uint8_t>(granule >> (8 * i));
    for (size_t i = 22; i < 26; ++i)
        stream[page + i] = 0;
    uint32_t crc = 0;
    for (size_t i = page; i < stream.size(); ++i) {
        crc ^= static_cast<uint32_t>(stream[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        stream[page + 22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    return stream;
}

struct OggCase {
    int channels;
    long rate;
};

TEST(OggDecoderTest, DecodesMonoAndStereoStreamsAndConvertsThemKeepingTheirFrequency) {
    if (!encoder().available()) GTEST_SKIP() << "libvorbisenc cannot be loaded";
    for (const OggCase& c : {OggCase{1, 22050}, OggCase{2, 22050}, OggCase{2, 44100}, OggCase{1, 11025}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz");
        const std::vector<uint8_t> stream = encoder().encode(c.channels, c.rate, 1.0, 441);
        ASSERT_FALSE(stream.empty());
        SoundHandle sound = parseSound(stream, kOut);
        ASSERT_TRUE(sound);
        EXPECT_TRUE(sound->format().sameSamples(kOut));
        // One second of 16-bit frames at the stream's rate: the estimate is
        // exactly one second at the output rate, which the converter fills.
        EXPECT_EQ(frameCount(*sound), 22050u);
        const size_t n = frameCount(*sound);
        for (uint16_t channel = 0; channel < 2; ++channel) {
            EXPECT_NEAR(measuredFrequency(*sound, channel, n / 10, n - n / 10), 441, 4.41);
        }
    }
}

TEST(OggDecoderTest, AStreamShorterThanSixteenFramesStillDecodes) {
    if (!encoder().available()) GTEST_SKIP() << "libvorbisenc cannot be loaded";
    const std::vector<uint8_t> stream = encoder().encode(1, 22050, 10.0 / 22050, 441);
    SoundHandle sound = parseSound(stream, WaveFormat::pcm8(1, 22050));
    ASSERT_TRUE(sound);
    ASSERT_EQ(frameCount(*sound), 10u);
    // A sine of 441 Hz rises over its first 10 frames: not decoded as silence.
    const auto* s = reinterpret_cast<const int8_t*>(sound->dataStart());
    EXPECT_GT(s[9], 10);
}

TEST(OggDecoderTest, AStreamOfNoFramesIsRefused) {
    if (!encoder().available()) GTEST_SKIP() << "libvorbisenc cannot be loaded";
    const std::vector<uint8_t> stream = encoder().encode(2, 22050, 0.3, 441);
    const size_t headers = headerPagesBytes(stream);
    ASSERT_GT(headers, 0u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"the three headers and no audio packet",
         std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(headers))},
        {"a stream encoded from no samples", encoder().encode(1, 22050, 0.0, 441)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_FALSE(parseSound(c.bytes, kOut));
    }
}

TEST(OggDecoderTest, FramesTheStreamClaimsButDoesNotHoldAreSilence) {
    if (!encoder().available()) GTEST_SKIP() << "libvorbisenc cannot be loaded";
    const WaveFormat mono = WaveFormat::pcm8(1, 22050);
    // Noise makes a stream of several pages; only the last one is changed.
    const std::vector<uint8_t> stream = encoder().encode(1, 22050, 1.0, 441, 0.25);
    ASSERT_TRUE(parseSound(withLastGranule(stream, 22050), mono)) << "the checksum is right";

    SoundHandle sound = parseSound(withLastGranule(stream, 44100), mono);
    ASSERT_TRUE(sound);
    ASSERT_EQ(frameCount(*sound), 44100u);
    const auto* s = reinterpret_cast<const int8_t*>(sound->dataStart());
    EXPECT_NE(*std::max_element(s + 21000, s + 22050), 0);
    // The decoder no longer trims the last block at 22050 frames, so up to a
    // long block (2048 frames) more is sound; after that only zeros.
    EXPECT_TRUE(std::all_of(s + 22050 + 2048, s + 44100, [](int8_t v) { return v == 0; }));

    // More frames than the bytes could hold: a damaged length, not a
    // gigantic buffer of silence.
    EXPECT_FALSE(parseSound(withLastGranule(stream, uint64_t{1} << 40), mono));
    EXPECT_FALSE(parseSound(withLastGranule(stream, stream.size() * 4096 + 1), mono));
}

TEST(OggDecoderTest, DamagedStreamsGiveNoSoundOrAPlayableOne) {
    if (!encoder().available()) GTEST_SKIP() << "libvorbisenc cannot be loaded";
    // Noise spreads the audio over several pages, so that a damaged page
    // before the last one leaves the stream's length known.
    const std::vector<uint8_t> stream = encoder().encode(2, 22050, 0.6, 441, 0.25);
    const size_t headers = headerPagesBytes(stream);
    ASSERT_GT(headers, 0u);
    ASSERT_LT(headers, stream.size());

    std::mt19937 random(99);
    std::vector<std::vector<uint8_t>> damaged;
    std::vector<uint8_t> garbage(3000);
    for (uint8_t& b : garbage)
        b = static_cast<uint8_t>(random());
    std::vector<uint8_t> headersAndGarbage(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(headers));
    headersAndGarbage.insert(headersAndGarbage.end(), garbage.begin(), garbage.end());
    damaged.push_back(headersAndGarbage);
    for (size_t cut = 12; cut < stream.size(); cut += 97)
        damaged.emplace_back(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
    for (size_t at = 0; at < stream.size(); at += 61) {
        std::vector<uint8_t> flipped = stream;
        flipped[at] ^= static_cast<uint8_t>(1u << (at % 8));
        damaged.push_back(flipped);
    }

    size_t decoded = 0;
    for (const std::vector<uint8_t>& bytes : damaged) {
        SoundHandle sound = parseSound(bytes, kOut);
        if (!sound) continue;
        ++decoded;
        EXPECT_TRUE(sound->format().sameSamples(kOut));
        EXPECT_GT(sound->sizeBytes(), 0u);
        EXPECT_EQ(sound->sizeBytes() % 2, 0u);
    }
    // Flipped bits in the audio pages before the last one still leave a
    // stream that decodes, with a hole.
    EXPECT_GT(decoded, 0u);
}

} // namespace
} // namespace kestrel::sound
