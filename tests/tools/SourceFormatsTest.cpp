// The formats the tool reads and writes: the trailer word, the cast list and
// recipe sources, and the BMP and WAV files with their bounded readers.
#include "cast/MediaFormat.h"
#include "tools/kmvtool/BmpReader.h"
#include "tools/kmvtool/BmpWriter.h"
#include "tools/kmvtool/CastList.h"
#include "tools/kmvtool/ContainerReader.h"
#include "tools/kmvtool/ContainerWriter.h"
#include "tools/kmvtool/SoundRecipe.h"
#include "tools/kmvtool/WavCodec.h"

#include <gtest/gtest.h>

namespace kestrel::kmvtool {
namespace {

// Flips one part of a known good word at a time, so each rejected row shows that its own check
// (top byte, bottom byte or middle multiple) is enough to refuse a word.
TEST(KmvtoolFormats, TrailerWordShape) {
    using namespace kestrel::cast;
    const std::uint32_t good = trailerWordFor(123456789);
    EXPECT_TRUE(trailerWordPasses(good));
    // XOR with the mask undoes itself, so this exposes the layout under it: a fixed top byte, a
    // fixed bottom byte, and 16 bits between them that must divide by kTrailerModulus.
    const std::uint32_t plain = good ^ kTrailerMask;
    EXPECT_EQ(plain >> 24, kTrailerTop);
    EXPECT_EQ(plain & 0xFFu, kTrailerBottom);
    EXPECT_EQ(((plain >> 8) & 0xFFFFu) % kTrailerModulus, 0u);
    struct Case {
        std::uint32_t word;
        bool passes;
    };
    // The fifth row adds one more modulus to the middle bits, so the word differs from good but
    // still passes. Many words are valid, and passing does not mean equalling the word for a given
    // size.
    const Case cases[] = {
        {good, true},
        {good ^ 0x01000000u, false}, // top byte
        {good ^ 0x00000001u, false}, // bottom byte
        {good ^ 0x00000100u, false}, // middle no longer a multiple
        {(plain + (kTrailerModulus << 8)) ^ kTrailerMask, true},
        {0, false},
        {0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trailerWordPasses(c.word), c.passes) << std::hex << c.word;
}

TEST(KmvtoolFormats, ContainerWriterStoresWhenCompressionDoesNotHelp) {
    std::vector<std::uint8_t> zeros(4000, 0);
    std::vector<std::uint8_t> bmp = writeClearMask1(64, 64);
    // The same bitmap goes in twice and only the flag differs, so the smaller first extent and the
    // untouched second one can be put down to the flag alone.
    auto written = writeContainer({{bmp, false}, {bmp, true}});
    ASSERT_TRUE(written.ok()) << written.error();
    ASSERT_EQ(written->extents.size(), 2u);
    EXPECT_EQ(written->extents[0].offset, 4u);
    EXPECT_LT(written->extents[0].packedSize, bmp.size());
    EXPECT_EQ(written->extents[1].packedSize, bmp.size()); // kept stored
    // The whole file is four leading bytes, the two blocks back to back, and a four-byte trailer.
    // That is also why the first extent starts at offset 4.
    EXPECT_EQ(written->bytes.size(), 4 + written->extents[0].packedSize + bmp.size() + 4);
    auto read = readContainer(written->bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_TRUE(read->checksumMatches);
    EXPECT_TRUE(read->blocks[0].compressed);
    EXPECT_FALSE(read->blocks[1].compressed);
    EXPECT_FALSE(writeContainer({{{}, false}}).ok()); // an empty block has no place in a container
}

TEST(KmvtoolFormats, Bmp565RoundTripAndWhite) {
    Raster r(3, 2);
    r.at(0, 0) = 0xFFFFFFFFu;
    r.at(1, 0) = 0xFFF8F8F8u;
    r.at(2, 0) = 0xFFFF0000u;
    r.at(0, 1) = 0xFF00FF00u;
    r.at(1, 1) = 0xFF0000FFu;
    r.at(2, 1) = 0xFF000000u;
    const auto bytes = writeBmp565(r);
    // Three 16-bit pixels take 6 bytes and each row is padded to a multiple of four, so 8 bytes
    // for each of 2 rows. With 54 header bytes and 12 for the three colour masks that makes 82.
    EXPECT_EQ(bytes.size(), 54u + 12u + 8u * 2u);
    auto words = read565Words(bytes);
    ASSERT_TRUE(words.ok()) << words.error();
    // The second word shows that channels are scaled, not shifted: 0xF8 is 248, and 248*31/255 is
    // about 30 and 248*63/255 about 61, giving 0xF7BE. Dropping the low bits would give 0xFFDF.
    // The words come back top row first.
    const std::vector<std::uint16_t> expected = {0xFFFF, 0xF7BE, 0xF800, 0x07E0, 0x001F, 0x0000};
    EXPECT_EQ(*words, expected);
}

// Each case damages one thing in a file the reader has just accepted, so a refusal can only come
// from that damage.
TEST(KmvtoolFormats, BmpReaderRefusesWhatItCannotHold) {
    const auto good = writeBmpGrey8(5, 3, std::vector<std::uint8_t>(15, 128));
    ASSERT_TRUE(readBmpInfo(good).ok());
    // Overwrites four bytes in little-endian order on a copy, leaving good intact for the next
    // case. The bit count at offset 28 is only two bytes wide, so that case also writes zeros over
    // the low half of the compression field at 30.
    auto withField = [&](std::size_t at, std::uint32_t value) {
        auto b = good;
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The offsets are those of the BMP headers: 10 is where the pixels start, 18 the width, 22 the
    // height, 28 the bit count and 30 the compression. A negative height is how BMP marks rows
    // stored from the top down.
    const Case cases[] = {
        {"cut pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"cut header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
        {"top-down rows", withField(22, static_cast<std::uint32_t>(-3))},
        {"huge width", withField(18, 0x7FFFFFFF)},
        {"pixels far away", withField(10, 0xFFFFFFF0u)},
        {"compression 1", withField(30, 1)},
        {"24 bits", withField(28, 24)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(readBmpInfo(c.bytes).ok()) << c.name;
}

TEST(KmvtoolFormats, WavHasFactBeforeFormatAndPadsOddData) {
    // Three one-byte samples make an odd data chunk, which RIFF pads to an even length. The frame
    // count must still be 3, without the pad byte.
    const std::vector<float> samples = {0.0f, 1.0f, -1.0f};
    const auto wav = writeWav8(samples, 11025);
    EXPECT_EQ(wav.size() % 2, 0u);
    auto info = readWav(wav);
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_TRUE(info->factBeforeFormat);
    EXPECT_EQ(info->frameCount, 3u);
    EXPECT_EQ(info->sampleRate, 11025u);
    // Eight-bit WAV samples are unsigned with silence at 128. Full scale is 127 steps either way,
    // so 1.0 becomes 255 and -1.0 becomes 1, not 0.
    EXPECT_EQ(wav[info->dataOffset], 128);
    EXPECT_EQ(wav[info->dataOffset + 1], 255);
    EXPECT_EQ(wav[info->dataOffset + 2], 1);
    auto cut = wav;
    // Keeps one of the three data bytes, so the chunk header promises more than the file holds.
    cut.resize(info->dataOffset + 1);
    EXPECT_FALSE(readWav(cut).ok());
}

TEST(KmvtoolFormats, CastListErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"bitmap 21 size=8x8 depth=16 reg=4,4 block=bmp9 source=a.svg", "line 1: unknown block kind"},
        {"bitmap 21 size=8x8 depth=8 reg=4,4 block=bmp565 source=a.svg", "does not hold depth 8"},
        {"bitmap 21 name=ABC size=8x8 depth=16 reg=4,4 block=bmp565 source=a.svg", "hex bytes"},
        {"sound 61 name=74 block=wav channels=2 rate=11025 source=t.recipe", "WAV sounds are mono"},
        {"text 68 size=10x10 color=FFFFFF bg=FFFFFF block=grey8 px=9", "needs text="},
        {"bitmap 22 size=8x8 depth=16 reg=4,4 block=bmp565 source=a.svg\n"
         "bitmap 21 size=8x8 depth=16 reg=4,4 block=bmp565 source=a.svg",
         "line 2: member 21 is out of ascending order"},
        {"# nothing\n", "no members"},
    };
    for (const Case& c : cases) {
        auto parsed = CastList::parse(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_NE(parsed.error().find(c.message), std::string::npos) << parsed.error();
    }
    auto good = CastList::parse("bitmap 43 name=65782D31 size=150x150 depth=16 reg=75,75 decoder=1 block=jpeg "
                                "source=e.svg  # ex-1\nsound 62 name=626F6D62 block=wav rate=11025 source=b.recipe");
    ASSERT_TRUE(good.ok()) << good.error();
    // A JPEG bitmap brings a mask block directly after its own, so two members need three blocks,
    // and the order here is the order in which they are expected.
    ASSERT_EQ(good->expectedBlocks().size(), 3u); // the JPEG, its mask, the sound
    EXPECT_TRUE(good->expectedBlocks()[1].isMask);
    // The bytes are two Big5 characters followed by a plain digit. The literal is split because a
    // hex escape takes in every hex digit after it, and the 1 would otherwise join \xBA.
    EXPECT_EQ(nameAsUtf8("\xB3\xF5\xB4\xBA"
                         "1"),
              "場景1");
}

TEST(KmvtoolFormats, RecipesAndNotes) {
    EXPECT_DOUBLE_EQ(noteFrequency("A4"), 440.0);
    // C5 lies three semitones above A4: 440 * 2^(3/12) is about 523.25. A name that is no note
    // gives 0.0, so callers must check for zero.
    EXPECT_NEAR(noteFrequency("C5"), 523.25, 0.01);
    EXPECT_NEAR(noteFrequency("C#5"), noteFrequency("Db5"), 1e-9);
    EXPECT_EQ(noteFrequency("H2"), 0.0);
    auto recipe = SoundRecipe::parse("sound length=1.5\nmelody step=0.25 notes=\"C4 - E4*2\"\n");
    ASSERT_TRUE(recipe.ok()) << recipe.error();
    ASSERT_EQ(recipe->voices.size(), 2u);
    // The rest in the middle makes no voice but still takes a step: C4 starts at 0, the rest fills
    // 0.25 to 0.5, and E4 starts at 0.5. The frame count is 1.5 * 22050 = 33075.
    EXPECT_DOUBLE_EQ(recipe->voices[1].start, 0.5);
    EXPECT_EQ(recipe->frameCount(22050), 33075u);
    // In order: a voice with no sound line before it, an unknown wave, an unknown key, a length of
    // zero, and a note that does not exist.
    for (const char* bad : {"voice freq=440", "sound length=1\nvoice wave=harp", "sound length=1\nvoice bogus=1",
                            "sound length=0\nvoice", "sound length=1\nmelody step=0.1 notes=\"Q9\""})
        EXPECT_FALSE(SoundRecipe::parse(bad).ok()) << bad;
}

} // namespace
} // namespace kestrel::kmvtool
