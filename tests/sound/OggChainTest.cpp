// Chained Ogg streams (a second logical stream after the first) are refused.
// Found by fuzzing the game's container: a cut first link followed by a
// second link whose header pages are damaged made the decoder library keep
// memory it never freed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/SoundDecoder.h"
#include "tests/sound/OggSineEncoder.h"

namespace kestrel::sound {
namespace {

const platform::WaveFormat kOut = platform::WaveFormat::pcm8(2, 22050);

using Bytes = std::vector<uint8_t>;

// The offsets of the pages of `stream`, in order.
std::vector<size_t> pageOffsets(const Bytes& stream) {
    std::vector<size_t> pages;
    for (size_t offset = 0; offset + 27 <= stream.size();) {
        pages.push_back(offset);
        const size_t segments = stream[offset + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && offset + 27 + i < stream.size(); ++i)
            body += stream[offset + 27 + i];
        offset += 27 + segments + body;
    }
    return pages;
}

// `stream` with every page's serial number set to `serial`, checksums recomputed.
Bytes withSerial(Bytes stream, uint32_t serial) {
    const std::vector<size_t> pages = pageOffsets(stream);
    for (size_t p = 0; p < pages.size(); ++p) {
        const size_t page = pages[p];
        const size_t end = p + 1 < pages.size() ? pages[p + 1] : stream.size();
        for (size_t i = 0; i < 4; ++i) {
            stream[page + 14 + i] = static_cast<uint8_t>(serial >> (8 * i));
            stream[page + 22 + i] = 0;
        }
        uint32_t crc = 0;
        for (size_t i = page; i < end; ++i) {
            crc ^= static_cast<uint32_t>(stream[i]) << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
        for (size_t i = 0; i < 4; ++i)
            stream[page + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    return stream;
}

TEST(OggChainTest, ChainedStreamsGiveNoSound) {
    const testing::OggSineEncoder& encoder = testing::OggSineEncoder::instance();
    if (!encoder.available()) GTEST_SKIP() << "libvorbisenc cannot be loaded";
    const Bytes first = encoder.encode(2, 22050, 0.5, 441);
    const Bytes second = withSerial(encoder.encode(1, 11025, 0.5, 220), 0x4B4D5646);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_TRUE(parseSound(first, kOut)) << "a single stream plays";

    const std::vector<size_t> secondPages = pageOffsets(second);
    ASSERT_GE(secondPages.size(), 3u);
    const std::vector<size_t> firstPages = pageOffsets(first);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    auto join = [](Bytes a, const Bytes& b, size_t bLength) {
        a.insert(a.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(bLength));
        return a;
    };
    const Bytes cutFirst(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(firstPages.back() + 40));
    const std::vector<Case> cases = {
        {"two whole links", join(first, second, second.size())},
        // The fuzzer's shape: the first link cut inside its last page, the
        // second link cut inside the page of its last two headers.
        {"cut link, then damaged headers", join(cutFirst, second, secondPages[1] + 100)},
        {"whole link, then only a first page", join(first, second, secondPages[1])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parseSound(c.bytes, kOut));
    }
}

} // namespace
} // namespace kestrel::sound
