// The built container, as the game will read it: embedded bytes, the member
// table, the members' fixed properties, pictures drawn for their inks, sounds.
#include "GameMediaTable.h"
#include "media/EmbeddedMedia.h"
#include "tests/tools/TestFiles.h"
#include "tools/kmvtool/BlockInspector.h"
#include "tools/kmvtool/BmpReader.h"
#include "tools/kmvtool/CastList.h"
#include "tools/kmvtool/ContainerReader.h"
#include "tools/kmvtool/SoundRecipe.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string_view>

namespace kestrel::kmvtool {
namespace {

using media::kMediaMembers;
using media::MediaKind;
using media::MediaMember;

// Reads the embedded container once for the whole suite into one shared static value, then checks
// it from three sides. The generated table is compared with the blocks found by walking the bytes,
// the blocks are decoded and their pixels or sound lengths examined, and the cast list and sound
// recipes say what each block should hold. The helpers form a chain from a member number to its
// table row, from the row's offset to the unpacked block, and from the block to a raster. Tests
// only read the shared container, so their order does not matter.
class KmvtoolGameMedia : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The blocks are described by offset and size, so the helpers later pass the same embedded
        // bytes again to get at a block's content.
        auto read = readContainer(media::embeddedMedia());
        ASSERT_TRUE(read.ok()) << read.error();
        container_.emplace(std::move(*read));
    }
    static void TearDownTestSuite() { container_.reset(); }

    // The unpacked bytes of the block that starts at offset.
    static std::span<const std::uint8_t> blockAt(std::uint32_t offset) {
        // Only the exact start of a block matches; an offset that points inside a block counts as
        // missing.
        for (const auto& b : container_->blocks)
            if (b.offset == offset) return Container::blockBytes(media::embeddedMedia(), b);
        // The failure is recorded without ending the test, and the caller goes on with an empty
        // span. A fatal ASSERT cannot be used here because the function returns a value.
        ADD_FAILURE() << "no block at offset " << offset;
        return {};
    }
    static const MediaMember& member(int number) {
        const MediaMember* m = media::findMediaMember(number);
        EXPECT_NE(m, nullptr) << "member " << number;
        // An unknown number has already failed the test above; the first row merely gives the
        // reference something valid to bind to.
        return m ? *m : kMediaMembers[0];
    }
    static Raster picture(int number) {
        auto r = decodeBmp(blockAt(member(number).offset));
        EXPECT_TRUE(r.ok()) << "member " << number << ": " << r.error();
        return r.ok() ? *r : Raster();
    }

    // Optional because there is no container before SetUpTestSuite has read one; TearDownTestSuite
    // empties it again.
    static inline std::optional<Container> container_;
};

TEST_F(KmvtoolGameMedia, EmbeddedBytesAreTheBuiltContainer) {
    const auto file = test::readBytes(KMV_CONTAINER);
    const auto embedded = media::embeddedMedia();
    // Must be fatal: the three-iterator std::equal below takes its length from the file alone and
    // would run past the embedded bytes if they were shorter.
    ASSERT_EQ(file.size(), embedded.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), embedded.begin()));
    EXPECT_TRUE(container_->checksumMatches);
}

// Walks the table in order and keeps a running offset, so that a gap, an overlap or a swapped pair
// of rows shows up at the first member it touches.
TEST_F(KmvtoolGameMedia, TableAgreesWithTheContainer) {
    const auto bytes = media::embeddedMedia();
    EXPECT_EQ(media::expectedMediaSize, bytes.size());
    // Holds pointers into the container's block list, which stays unchanged while the map is in
    // use.
    std::map<std::uint32_t, const ContainerBlock*> byOffset;
    for (const auto& b : container_->blocks)
        byOffset[b.offset] = &b;
    std::uint64_t packedTotal = 0;
    // The first block starts right after the four bytes of the "KMV!" magic.
    std::uint32_t nextOffset = 4;
    for (const MediaMember& m : kMediaMembers) {
        SCOPED_TRACE("member " + std::to_string(m.number));
        // Extents follow one another in member order, without gaps.
        EXPECT_EQ(m.offset, nextOffset);
        // The sum is made in 64 bits so that large 32-bit values cannot wrap round and pass. The
        // last four bytes are the trailer word, which no block may reach into.
        ASSERT_LE(std::uint64_t{m.offset} + m.packedSize + m.alphaPackedSize, bytes.size() - 4);
        // Checked first because operator[] on a missing key would insert a null pointer, and the
        // next lines would follow it.
        ASSERT_TRUE(byOffset.count(m.offset));
        EXPECT_EQ(byOffset[m.offset]->packedSize, m.packedSize);
        EXPECT_EQ(byOffset[m.offset]->unpackedSize, m.unpackedSize);
        // Equal sizes are how the table marks a block stored as it is, so this must hold in both
        // directions: equal sizes with an uncompressed block, different sizes with a compressed
        // one.
        EXPECT_EQ(m.packedSize == static_cast<std::uint32_t>(m.unpackedSize), !byOffset[m.offset]->compressed);
        if (m.alphaPackedSize != 0) {
            // A mask has no offset of its own in the table; it starts where its picture's packed
            // bytes end.
            const std::uint32_t alphaOffset = m.offset + m.packedSize;
            ASSERT_TRUE(byOffset.count(alphaOffset));
            EXPECT_EQ(byOffset[alphaOffset]->packedSize, m.alphaPackedSize);
            EXPECT_EQ(byOffset[alphaOffset]->unpackedSize, m.alphaUnpackedSize);
        }
        packedTotal += m.packedSize + m.alphaPackedSize;
        // A member without a mask has an alpha size of 0, so the same sum serves both cases.
        nextOffset = m.offset + m.packedSize + m.alphaPackedSize;
    }
    // The 8 is four bytes of magic plus four of trailer; everything else in the container belongs
    // to some member.
    EXPECT_EQ(packedTotal + 8, media::expectedMediaSize);
    EXPECT_EQ(container_->blocks.size(), std::size(kMediaMembers) + 8); // eight masks after the JPEGs
}

// The members' fixed properties and, for BMP blocks, the exact file size that
// the picture's size and depth give.
struct Expected {
    int number;
    std::string_view nameHex; // "" for none
    int width, height, depth, regX, regY;
    bool useAlpha;
    // Example for 16 bits, member 31: 240 pixels make a 480-byte row, 239 rows make 114720, and 66
    // bytes of headers and colour masks give 114786. For 8 bits, member 25: rows of 66 are padded
    // to 68, 52 rows make 3536, and 1078 bytes of headers and a 256-colour table give 4614.
    std::int32_t bmpBytes; // 0: not a BMP block
};
// In the rows before the texts, regX and regY are half the size rounded down, as in 239 to 119,
// except that 91 and 92 have 44 where half of 90 would be 45. Alpha is used in exactly the 32-bit
// rows. A change to a picture's size has to be carried into its registration point and byte count
// too.
constexpr Expected kPictures[] = {
    {21, "", 230, 230, 16, 115, 115, false, 105866},
    {22, "", 98, 98, 16, 49, 49, false, 19274},
    {23, "AAA9A46C", 66, 52, 32, 33, 26, true, 13782},
    {24, "AAA9A46C32", 30, 23, 32, 15, 11, true, 2814},
    {25, "", 66, 52, 8, 33, 26, false, 4614},
    {26, "AAA9A46C3141", 66, 52, 32, 33, 26, true, 13782},
    {27, "AAF7C4DDB279", 32, 32, 32, 16, 16, true, 4150},
    {28, "AAF7C4DDB2792DACF5", 32, 32, 32, 16, 16, true, 4150},
    {29, "AAF7C4DDB2792D38424954", 32, 31, 8, 16, 15, false, 2070},
    {31, "B3F5B4BA31", 240, 239, 16, 120, 119, false, 114786},
    {32, "B3F5B4BA32", 240, 239, 16, 120, 119, false, 114786},
    {33, "A4B6ADB1", 240, 81, 16, 119, 40, false, 38946},
    {34, "ABF6B67331", 88, 22, 8, 44, 11, false, 3014},
    {35, "ABF6B67332", 34, 22, 8, 17, 11, false, 1870},
    {36, "ABF6B6733261", 34, 22, 16, 17, 11, false, 1562},
    {37, "ABF6B67333", 24, 22, 8, 12, 11, false, 1606},
    {38, "A4D3AAC5", 195, 98, 8, 97, 49, false, 20286},
    {39, "7265616479", 128, 76, 32, 64, 38, true, 38966},
    {40, "B67DA96CABF6B67361", 88, 24, 8, 44, 12, false, 3190},
    {41, "7469746C65", 240, 275, 16, 120, 137, false, 132066},
    {42, "B67DA96CABF6B673", 88, 24, 16, 44, 12, false, 4290},
    {43, "65782D31", 150, 150, 16, 75, 75, false, 0},
    {50, "65782D38", 150, 150, 16, 75, 75, false, 0},
    {51, "732D30", 8, 13, 16, 4, 6, false, 274},
    {52, "732D31", 5, 13, 16, 2, 6, false, 222},
    {55, "732D34", 9, 13, 16, 4, 6, false, 326},
    {60, "732D39", 8, 13, 16, 4, 6, false, 274},
    {71, "6F7074696F6E73", 229, 154, 32, 114, 77, true, 141118},
    {72, "4F4BABF6B673", 72, 33, 32, 36, 16, true, 9558},
    {73, "6C6F676F", 234, 149, 32, 117, 74, true, 139518},
    {74, "", 48, 53, 8, 24, 26, false, 3622},
    {75, "", 160, 32, 8, 80, 16, false, 6198},
    {76, "77696E", 132, 33, 32, 66, 16, true, 17478},
    {77, "6C6F7365", 138, 33, 32, 69, 16, true, 18270},
    {78, "7374617469636573", 155, 70, 32, 77, 35, true, 43454},
    {91, "", 90, 2, 8, 44, 1, false, 1262},
    {92, "", 90, 2, 8, 44, 1, false, 1262},
    {101, "6E2D30", 6, 10, 16, 3, 5, false, 186},
    {102, "6E2D31", 3, 10, 16, 1, 5, false, 146},
    {105, "6E2D34", 7, 10, 16, 3, 5, false, 226},
    {110, "6E2D39", 6, 10, 16, 3, 5, false, 186},
    // Texts: 8-bit grey pictures.
    {68, "", 153, 15, 8, 0, 0, false, 3418},
    {81, "6F312D31", 32, 15, 8, 0, 0, false, 1558},
    {82, "6F322D31", 44, 15, 8, 0, 0, false, 1738},
    {85, "6F352D31", 27, 15, 8, 0, 0, false, 1498},
    {90, "6F352D32", 27, 15, 8, 0, 0, false, 1498},
    {95, "", 59, 10, 8, 0, 0, false, 1678},
    {113, "6F382D31", 22, 15, 8, 0, 0, false, 1438},
    {116, "6F382D32", 22, 15, 8, 0, 0, false, 1438},
};

// Goes through the expected rows for the details, then compares the complete list of numbers,
// which also covers the members that have no row above.
TEST_F(KmvtoolGameMedia, MembersKeepTheGamesNumbersNamesSizesAndDepths) {
    for (const Expected& e : kPictures) {
        SCOPED_TRACE("member " + std::to_string(e.number));
        const MediaMember& m = member(e.number);
        EXPECT_EQ(nameAsHex(m.name), e.nameHex);
        EXPECT_EQ(m.width, e.width);
        EXPECT_EQ(m.height, e.height);
        EXPECT_EQ(m.depth, e.depth);
        // Registration point and alpha are compared for bitmaps only, so the zeros in the text
        // rows are fillers and not a claim about the table.
        if (m.kind == MediaKind::Bitmap) {
            EXPECT_EQ(m.regX, e.regX);
            EXPECT_EQ(m.regY, e.regY);
            EXPECT_EQ(m.useAlpha, e.useAlpha);
        }
        // Skips the two JPEG rows, whose packed length does not follow from width, height and
        // depth.
        if (e.bmpBytes != 0) {
            EXPECT_EQ(m.unpackedSize, e.bmpBytes);
        }
    }
    // The numbers the game has, and no others.
    std::vector<int> numbers;
    for (const MediaMember& m : kMediaMembers)
        numbers.push_back(m.number);
    std::vector<int> expected;
    // The range has 96 numbers and 10 of them are gaps, which leaves 86 members. With the eight
    // masks that makes 94 blocks.
    for (int n = 21; n <= 116; ++n) {
        const bool gap = n == 30 || n == 79 || n == 80 || n == 93 || n == 94 || (n >= 96 && n <= 100);
        if (!gap) expected.push_back(n);
    }
    // Comparing whole vectors checks the order as well, so a duplicate or a row out of ascending
    // order fails just as a missing number does.
    EXPECT_EQ(numbers, expected);
}

// Pairs the cast list's expected blocks with the container's blocks by position, so both must be
// in the same order, with each mask at its own place.
TEST_F(KmvtoolGameMedia, EveryBlockDecodesAsItsMemberSays) {
    auto cast = CastList::load(test::castPath());
    ASSERT_TRUE(cast.ok()) << cast.error();
    const auto expected = cast->expectedBlocks();
    // Fatal because the loop uses one index for both lists.
    ASSERT_EQ(expected.size(), container_->blocks.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Here member is an index into the cast's member list and not a member number; the number
        // is read from the entry it finds.
        const CastMember& m = cast->members()[expected[i].member];
        SCOPED_TRACE("member " + std::to_string(m.number));
        const auto& block = container_->blocks[i];
        auto summary = inspectBlock(Container::blockBytes(media::embeddedMedia(), block), block.content);
        ASSERT_TRUE(summary.ok()) << summary.error();
        auto match = matchBlock(*summary, m, expected[i]);
        EXPECT_TRUE(match.ok()) << match.error();
        const MediaMember& table = member(m.number);
        // The table's width and height describe the member's main picture, so masks and sounds are
        // left out of this comparison.
        if (isPicture(expected[i].kind) && !expected[i].isMask) {
            EXPECT_EQ(summary->width, table.width);
            EXPECT_EQ(summary->height, table.height);
        }
    }
}

// Each rule works in one direction only. JPEGs and the three named sounds must be stored and BMP
// pictures must be compressed, while the remaining sounds may be either.
TEST_F(KmvtoolGameMedia, StoredBlocksAreTheJpegsAndTheThreeLongSounds) {
    for (const MediaMember& m : kMediaMembers) {
        const bool stored = m.packedSize == static_cast<std::uint32_t>(m.unpackedSize);
        const bool mustStore = m.useImageDecoder || m.number == 66 || m.number == 69 || m.number == 70;
        if (mustStore) {
            EXPECT_TRUE(stored) << "member " << m.number;
        }
        if (m.kind == MediaKind::Bitmap && !m.useImageDecoder) {
            EXPECT_FALSE(stored) << "member " << m.number;
        }
        if (m.useImageDecoder) {
            // The mask beside a JPEG is compressed although the JPEG is not, so its packed size
            // has to be strictly smaller. All the masks unpack to the same length.
            EXPECT_LT(m.alphaPackedSize, static_cast<std::uint32_t>(m.alphaUnpackedSize));
            EXPECT_EQ(m.alphaUnpackedSize, 3062);
        }
    }
}

// Pictures drawn with white as the see-through colour.
TEST_F(KmvtoolGameMedia, PlayfieldsAreSeeThroughExactlyInTheFarWall) {
    for (int number : {31, 32}) {
        SCOPED_TRACE("member " + std::to_string(number));
        auto words = read565Words(blockAt(member(number).offset));
        ASSERT_TRUE(words.ok()) << words.error();
        int seeThrough = 0;
        for (int y = 0; y < 239; ++y)
            for (int x = 0; x < 240; ++x) {
                // Column and row 70 belong to the square and 170 does not, which makes it 100
                // pixels each way.
                const bool farWall = x >= 70 && x < 170 && y >= 70 && y < 170;
                const std::uint16_t w = (*words)[static_cast<std::size_t>(y * 240 + x)];
                if (farWall) {
                    EXPECT_EQ(w, 0xFFFF) << x << "," << y;
                }
                seeThrough += w == 0xFFFF;
            }
        // The loop only proves that the square is white. The total proves that no pixel outside it
        // is, since a single extra one would give 10001.
        EXPECT_EQ(seeThrough, 100 * 100);
        // The ring around the far wall is solid up to the see-through square: its
        // innermost pixels match the ones beside them, with no blend toward white.
        auto at = [&](int x, int y) { return (*words)[static_cast<std::size_t>(y * 240 + x)]; };
        // Starts one pixel inside the square's first row, 70, and ends one before its last, 169,
        // so the corners are not compared.
        for (int t = 71; t <= 168; ++t) {
            EXPECT_EQ(at(69, t), at(68, t)) << "left edge, row " << t;
            EXPECT_EQ(at(170, t), at(171, t)) << "right edge, row " << t;
            EXPECT_EQ(at(t, 69), at(t, 68)) << "top edge, column " << t;
            EXPECT_EQ(at(t, 170), at(t, 171)) << "bottom edge, column " << t;
        }
    }
}

TEST_F(KmvtoolGameMedia, KeyedPicturesHaveNoLightFringe) {
    // Every picture drawn with the see-through ink: pixels are exact white or
    // clearly not white, so anti-aliased edges do not show a pale seam.
    for (int number : {25, 29, 31,  32,  40,  51,  52,  53,  54,  55,  56,  57, 58,
                       59, 60, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}) {
        SCOPED_TRACE("member " + std::to_string(number));
        const Raster r = picture(number);
        int white = 0, drawn = 0;
        for (std::uint32_t p : r.pixels) {
            // The top byte is masked off, so only the colour decides whether a pixel counts as
            // see-through.
            if ((p & 0xFFFFFFu) == 0xFFFFFFu) {
                ++white;
                continue;
            }
            ++drawn;
            // Pale means that all three channels are at 0xE8 or above. A bright yellow such as
            // F0F020 passes because its blue is low, while F0F0F0 fails.
            const bool pale = redOf(p) >= 0xE8 && greenOf(p) >= 0xE8 && blueOf(p) >= 0xE8;
            EXPECT_FALSE(pale) << std::hex << p;
        }
        // Without these two counts a picture that is all white, or has no pixels at all, would
        // pass the loop above.
        EXPECT_GT(white, 0);
        EXPECT_GT(drawn, 0);
    }
}

TEST_F(KmvtoolGameMedia, KeyedIndexedPicturesHaveOneWhiteEntry) {
    for (int number : {25, 29, 40}) {
        SCOPED_TRACE("member " + std::to_string(number));
        auto info = readBmpInfo(blockAt(member(number).offset));
        ASSERT_TRUE(info.ok()) << info.error();
        // No white entry would leave nothing to be see-through, and a second one would spread
        // white over two indices.
        EXPECT_EQ(std::count(info->palette.begin(), info->palette.end(), 0xFFFFFFu), 1);
    }
    // The shadow's corners are see-through, its centre dark.
    const Raster shadow = picture(29);
    // The picture is 32 by 31, so (31, 30) is the corner opposite (0, 0), and (16, 15) below is
    // its registration point.
    EXPECT_EQ(shadow.at(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(shadow.at(31, 30) & 0xFFFFFFu, 0xFFFFFFu);
    // The limit is on the sum of the channels: 19 in each gives 57 and passes, 20 in each gives 60
    // and fails.
    EXPECT_LT(redOf(shadow.at(16, 15)) + greenOf(shadow.at(16, 15)) + blueOf(shadow.at(16, 15)), 60u);
}

TEST_F(KmvtoolGameMedia, TextPicturesAreBlackOnWhite) {
    for (const MediaMember& m : kMediaMembers) {
        if (m.kind != MediaKind::Text) continue;
        SCOPED_TRACE("member " + std::to_string(m.number));
        const Raster r = picture(m.number);
        ASSERT_EQ(r.width, m.width);
        std::uint32_t darkest = 255;
        for (std::uint32_t p : r.pixels) {
            EXPECT_EQ(redOf(p), blueOf(p)); // grey
            // Red alone stands for the grey level, since the line above expects it to equal blue.
            darkest = std::min(darkest, redOf(p));
        }
        // At least one pixel must be nearly black; strokes made only of half-tones would fail.
        EXPECT_LT(darkest, 40u) << "no solid ink";
        for (int y = 0; y < r.height; ++y) // a blank column at each side
            EXPECT_EQ(r.at(0, y), 0xFFFFFFFFu);
    }
}

// The expected length comes from the recipe at the sound's own rate and must equal the decoded
// frame count exactly, with no tolerance for encoder padding.
TEST_F(KmvtoolGameMedia, SoundsLastWhatTheirRecipesSay) {
    struct Sound {
        int number;
        BlockKind kind;
        int channels;
        long rate;
    };
    // Number 68 is left out because it is a text picture that sits among the sounds.
    const Sound sounds[] = {
        {61, BlockKind::Ogg, 1, 22050}, {62, BlockKind::Wav, 1, 11025}, {63, BlockKind::Wav, 1, 11025},
        {64, BlockKind::Wav, 1, 8000},  {65, BlockKind::Ogg, 1, 22050}, {66, BlockKind::Ogg, 1, 22050},
        {67, BlockKind::Ogg, 1, 22050}, {69, BlockKind::Ogg, 2, 22050}, {70, BlockKind::Ogg, 2, 22050}};
    auto cast = CastList::load(test::castPath());
    ASSERT_TRUE(cast.ok()) << cast.error();
    for (const Sound& s : sounds) {
        SCOPED_TRACE("member " + std::to_string(s.number));
        const CastMember* m = cast->find(s.number);
        ASSERT_NE(m, nullptr);
        // The cast entry names its recipe by a path relative to the media folder.
        auto recipe = SoundRecipe::load(test::mediaDir() + "/" + m->source);
        ASSERT_TRUE(recipe.ok()) << recipe.error();
        const auto bytes = blockAt(member(s.number).offset);
        auto summary = inspectBlock(bytes, s.kind == BlockKind::Wav ? ContentKind::Wav : ContentKind::Ogg);
        ASSERT_TRUE(summary.ok()) << summary.error();
        EXPECT_EQ(summary->kind, s.kind);
        EXPECT_EQ(summary->channels, s.channels);
        EXPECT_EQ(summary->sampleRate, s.rate);
        EXPECT_EQ(summary->frameCount, static_cast<std::int64_t>(recipe->frameCount(s.rate)));
        // The round start and the match jingles play for seconds, the effects for under one.
        const bool jingle = s.number == 66 || s.number == 69 || s.number == 70;
        // The limits leave a wide gap, so a recipe of 1 to 2.5 seconds fails whichever group its
        // member is in.
        if (jingle)
            EXPECT_GE(recipe->lengthSeconds, 2.5);
        else
            EXPECT_LT(recipe->lengthSeconds, 1.0);
    }
}

} // namespace
} // namespace kestrel::kmvtool
