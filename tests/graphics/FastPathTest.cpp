// Every draw a fast path serves is drawn twice, through the fast path and
// through the general path, over random pictures and rectangles from a fixed
// seed; both must give the same pixels.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <vector>

#include "graphics/PaletteSet.h"
#include "graphics/PixelCopier.h"
#include "tests/graphics/TestImages.h"

namespace kestrel::graphics {
namespace {

// One kind of draw together with the route it must take. The cases are filled in by position, so a
// new field has to go in at the same place in every initializer.
struct FastCase {
    int32_t srcFormat;
    int32_t dstFormat;
    int32_t ink;
    int32_t maskDepth; // 0: none
    bool srcAlpha;
    CopyRoute route;
};

// A whole number from `low` to `high`, both included.
int32_t between(std::mt19937& random, int32_t low, int32_t high) {
    // Needs low <= high: between(1, 40) has 40 outcomes, but with high one below low the modulus
    // would be zero. The callers keep to this by making pictures at least one pixel wide and high.
    return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
}

// Builds the text that failures carry, such as "32 with alpha onto -16, ink 0" or "8 onto 8, ink
// 9, 1-bit mask".
std::string describe(const FastCase& c) {
    std::ostringstream out;
    out << c.srcFormat << (c.srcAlpha ? " with alpha" : "") << " onto " << c.dstFormat << ", ink " << c.ink;
    if (c.maskDepth != 0) out << ", " << c.maskDepth << "-bit mask";
    return out.str();
}

// Lists 111 cases: 5 block copies, 4 between 8-bit pictures of one palette, and 102 onto the two
// 16-bit layouts. Each has to reach its route in enough rounds, so a case belongs here only if the
// fast side really serves it.
std::vector<FastCase> fastCases() {
    std::vector<FastCase> cases;
    for (int32_t f : {8, 16, -16, 24, 32})
        cases.push_back({f, f, 0, 0, false, CopyRoute::RawCopy});
    for (int32_t ink : {0, 8, 9})
        cases.push_back({8, 8, ink, 1, false, CopyRoute::Palette8});
    cases.push_back({8, 8, 36, 0, false, CopyRoute::Palette8});
    for (int32_t dst : {-16, 16}) {
        for (int32_t src : {1, 4, 8, 16, -16, 24, 32}) {
            // Equal layouts at ink 0 without a mask are left out here because they take the block
            // copy, listed above as RawCopy. With a mask the same pair goes to Direct16, so the
            // loop below keeps it.
            if (src != dst) cases.push_back({src, dst, 0, 0, false, CopyRoute::Direct16});
            for (int32_t ink : {0, 8, 9, 36})
                cases.push_back({src, dst, ink, 1, false, CopyRoute::Direct16});
            cases.push_back({src, dst, 36, 0, false, CopyRoute::Direct16});
            cases.push_back({src, dst, 50, 0, false, CopyRoute::Direct16});
        }
        cases.push_back({8, dst, 50, 1, false, CopyRoute::Direct16}); // coverage ignores the mask
        cases.push_back({32, dst, 0, 0, true, CopyRoute::Direct16});
    }
    for (int32_t ink : {9, 53})
        cases.push_back({-16, -16, ink, 8, false, CopyRoute::Direct16});
    return cases;
}

// Colours whose 5-6-5 and 5-5-5 forms all differ, so that ink 36 finds the
// same background pixels whichever form it compares in.
const uint32_t kKeyColours[] = {0x000000, 0xFFFFFF, 0xF80000, 0x00F800, 0x0000F8, 0x808080, 0x404040, 0x08F0A0};

// Palette pictures use the Mac palette: its colours differ in their 15-bit
// forms, so the general path's store through the inverse table gives back the
// same index (with grayscale, neighbouring greys would merge).
constexpr int32_t kPaletteId = -1;

// Ink 36 skips pixels of the background colour, and in a deep picture of random values hardly two
// pixels would match. For that ink the deep formats draw from eight colours, so a key taken from
// the picture hits about one pixel in eight.
void fillSource(Image& image, const FastCase& c, std::mt19937& random) {
    if (c.ink != 36) {
        testing::fillRandom(image, random);
        return;
    }
    testing::fillRaw(image, [&](int32_t, int32_t) {
        // Indexed pictures may hold any index their depth allows, for instance 0 to 15 at 4 bits.
        if (image.depth() <= 8) return static_cast<uint32_t>(random() % (1u << image.depth()));
        const uint32_t colour = kKeyColours[random() % std::size(kKeyColours)];
        // The raw value must be in the picture's own layout: 5-6-5 for -16 and 5-5-5 for 16. The
        // 24- and 32-bit formats take the colour as it is.
        if (image.format() == -16) return testing::to565(colour);
        if (image.format() == 16) return testing::to555(colour);
        return colour;
    });
}

// On format 16 the values 0x8123 and 0x0123 count as equal; on -16, where the top bit belongs to
// red, they differ.
bool sameOn(int32_t dstFormat, uint32_t a, uint32_t b) {
    // Bit 15 of a 5-5-5 pixel is unused: a block copy carries the source's,
    // stores through colour write 0.
    return dstFormat == 16 ? (a & 0x7FFF) == (b & 0x7FFF) : a == b;
}

TEST(FastPaths, DrawTheSamePixelsAsTheGeneralPath) {
    // One generator runs through all the cases, so adding, removing or reordering a case changes
    // the pictures of those after it. A round can only be repeated by running the test from its
    // start.
    std::mt19937 random(20240611);
    for (const FastCase& c : fastCases()) {
        int fastDraws = 0;
        for (int round = 0; round < 60; ++round) {
            // Every fourth round draws whole rows of pictures equally wide, which
            // the block copy takes in one piece.
            const bool wholeRows = round % 4 == 0;
            // Four pixels take a multiple of four bytes at 8 bits and deeper (12 bytes at 24
            // bits), so whole rows come in widths without odd bytes at the end. The other rounds
            // use any width from 1 to 40.
            const int32_t sw = wholeRows ? 4 * between(random, 1, 10) : between(random, 1, 40),
                          sh = between(random, 1, 30);
            const int32_t dw = wholeRows ? sw : between(random, 1, 40), dh = between(random, 1, 30);
            auto src = testing::makeImage(sw, sh, c.srcFormat, c.srcAlpha ? 1 : 0, kPaletteId);
            fillSource(*src, c, random);
            auto dst = testing::makeImage(dw, dh, c.dstFormat, 0, kPaletteId);
            testing::fillRandom(*dst, random);
            std::unique_ptr<Image> mask;
            CopyParams p;
            if (c.maskDepth != 0) {
                // The mask is from just over half the picture's size to four pixels larger: for a
                // width of 10, from 6 to 14. Some masks therefore cut the drawn area and others
                // reach past it.
                mask = testing::makeImage(between(random, sw / 2 + 1, sw + 4), between(random, sh / 2 + 1, sh + 4),
                                          c.maskDepth);
                testing::fillRandom(*mask, random);
                // Whole bytes of 0 and 255 as well, which 1-bit masks take eight at a time.
                for (int32_t y = 0; y < mask->height(); y += 3)
                    std::fill_n(mask->row(y), mask->stride(), 0);
                // After both loops rows 0, 3, 6 are all zeros, rows 1, 4, 7 all ones, and rows 2,
                // 5, 8 keep their random bits.
                for (int32_t y = 1; y < mask->height(); y += 3)
                    std::fill_n(mask->row(y), mask->stride(), 0xFF);
                p.maskImage = mask.get();
                p.maskOffset = {between(random, -3, 3), between(random, -3, 3)};
            }
            // The rectangle can be six pixels larger than the picture and start three before it,
            // so it may stick out on any side, or with a small size miss the picture altogether.
            const int32_t w = between(random, 1, sw + 6), h = between(random, 1, sh + 6);
            p.srcRect.left = between(random, -3, sw - 1);
            p.srcRect.top = between(random, -3, sh - 1);
            p.srcRect.right = p.srcRect.left + w;
            p.srcRect.bottom = p.srcRect.top + h;
            p.dstRect.left = between(random, -6, dw - 1);
            p.dstRect.top = between(random, -6, dh - 1);
            // The destination gets the same width and height as the source, since none of the
            // draws in this test are scaled.
            p.dstRect.right = p.dstRect.left + w;
            p.dstRect.bottom = p.dstRect.top + h;
            // Both rectangles now span the full width of two equally wide pictures, so no columns
            // are clipped away. Top and bottom stay random, so rows can still be cut.
            if (wholeRows) {
                p.srcRect.left = p.dstRect.left = 0;
                p.srcRect.right = p.dstRect.right = sw;
            }
            p.ink = c.ink;
            if (c.ink == 36) {
                // The key comes from a pixel of the source itself, so at least that colour is
                // there to be skipped.
                p.bgColor = colourAt(*src, between(random, 0, sw - 1), between(random, 0, sh - 1)) & 0xFFFFFF;
            } else if (c.ink == 50) {
                // The colours are varied only for the inks named here. At ink 0 a foreColor such
                // as 0xFF0000 sends the draw down the general path, as the last test shows, and
                // the route check below would fail.
                p.foreColor = random() & 0xFFFFFF;
            } else if (c.ink == 53) {
                p.bgColor = random() & 0xFFFFFF;
            }

            // The copy must be made before the first draw, so that both paths start from the same
            // random destination.
            auto general = testing::cloneImage(*dst);
            const CopyRoute fast = copyPixelsRoute(*dst, src.get(), p, CopyPaths::Fastest);
            const CopyRoute slow = copyPixelsRoute(*general, src.get(), p, CopyPaths::GeneralOnly);
            // A draw clipped away entirely must be seen as such by both paths. It has no pixels to
            // compare and does not count towards the fast draws.
            if (fast == CopyRoute::Nothing) {
                EXPECT_EQ(slow, CopyRoute::Nothing) << describe(c);
                continue;
            }
            // Without this check a draw that quietly fell back to the general path would be
            // compared with itself and pass.
            ASSERT_EQ(fast, c.route) << describe(c);
            EXPECT_EQ(slow, CopyRoute::General) << describe(c);
            ++fastDraws;
            const std::string difference = testing::firstDifference(
                *dst, *general, [&c](uint32_t a, uint32_t b) { return sameOn(c.dstFormat, a, b); });
            ASSERT_EQ(difference, "") << describe(c) << ", round " << round << ": fast vs general";
        }
        // Guards against a test that passes because nearly every round was clipped away: at least
        // 20 of the 60 must have been drawn by the expected route.
        EXPECT_GE(fastDraws, 20) << describe(c) << ": too few draws reached the fast path";
    }
}

TEST(FastPaths, PicturesWithAlphaStretchedAndFadedMatchTheGeneralPath) {
    std::mt19937 random(20261215);
    for (const int32_t dstFormat : {-16, 16}) {
        int fastDraws = 0;
        for (int round = 0; round < 200; ++round) {
            const int32_t sw = between(random, 1, 40), sh = between(random, 1, 30);
            auto src = testing::makeImage(sw, sh, 32, 1, kPaletteId);
            // A random alpha byte is 0 or 255 only once in 256 each, so the loops below plant such
            // pixels: clear in even columns and solid in odd ones.
            testing::fillRandom(*src, random);
            // Clear and solid pixels as well as partly clear ones.
            for (int32_t y = 0; y < sh; y += 2)
                for (int32_t x = y % 4; x < sw; x += 3)
                    setPixelRaw(*src, x, y, (getPixelRaw(*src, x, y) & 0xFFFFFF) | (x % 2 == 0 ? 0u : 0xFF000000u));
            auto dst = testing::makeImage(between(random, 1, 60), between(random, 1, 60), dstFormat, 0, kPaletteId);
            testing::fillRandom(*dst, random);
            CopyParams p;
            p.srcRect.left = between(random, -3, sw - 1);
            p.srcRect.top = between(random, -3, sh - 1);
            // Source and destination sizes are drawn independently, so nearly all rounds stretch
            // or shrink, each axis by its own ratio.
            p.srcRect.right = p.srcRect.left + between(random, 1, sw + 6);
            p.srcRect.bottom = p.srcRect.top + between(random, 1, sh + 6);
            p.dstRect.left = between(random, -6, dst->width() - 1);
            p.dstRect.top = between(random, -6, dst->height() - 1);
            p.dstRect.right = p.dstRect.left + between(random, 1, 70);
            p.dstRect.bottom = p.dstRect.top + between(random, 1, 70);
            // Every third round is unfaded and the rest take a level from 1 to 254. The ink below
            // changes every second round (0, 0, 8, 8, 9, 9) while the matte comes on odd rounds,
            // so each ink is drawn both with and without one.
            p.blend = round % 3 == 0 ? 255 : between(random, 1, 254);
            // Inks 8 and 9 weigh by the alpha as ink 0 does.
            p.ink = std::array{0, 8, 9}[static_cast<size_t>(round / 2 % 3)];
            // A sprite's matte comes along when it is faded: it narrows the area only.
            std::unique_ptr<Image> matte;
            if (round % 2 == 1) {
                matte = testing::makeImage(between(random, 1, sw + 4), between(random, 1, sh + 4), 1);
                testing::fillRandom(*matte, random);
                p.maskImage = matte.get();
                p.maskOffset = {between(random, -3, 3), between(random, -3, 3)};
            }
            auto general = testing::cloneImage(*dst);
            const CopyRoute fast = copyPixelsRoute(*dst, src.get(), p, CopyPaths::Fastest);
            copyPixelsRoute(*general, src.get(), p, CopyPaths::GeneralOnly);
            if (fast == CopyRoute::Nothing) continue;
            // Only AlphaOver16 counts towards the minimum below, but a draw that takes another
            // route is still compared with the general path.
            if (fast == CopyRoute::AlphaOver16) ++fastDraws;
            const std::string difference = testing::firstDifference(
                *dst, *general, [dstFormat](uint32_t a, uint32_t b) { return sameOn(dstFormat, a, b); });
            ASSERT_EQ(difference, "") << "onto " << dstFormat << ", round " << round << ", blend " << p.blend;
        }
        EXPECT_GE(fastDraws, 60) << "onto " << dstFormat;
    }
}

TEST(FastPaths, APreparedPictureDrawsTheSamePixelsAsTheGeneralPath) {
    // One prepared form per source format, kept across draws as a member keeps
    // it: between draws the picture is redrawn by its owner (which clears the
    // form), replaced by another picture, or drawn onto the other 16-bit layout
    // or with another key colour, so a stale form shows as a difference.
    std::mt19937 random(20261216);
    for (const int32_t srcFormat : {1, 4, 8, 16, -16, 24, 32}) {
        // Declared outside the rounds so that a form made in one draw is still there for the next;
        // only a new source format starts with an empty one.
        PreparedPicture prepared;
        std::unique_ptr<Image> src;
        int preparedDraws = 0;
        for (int round = 0; round < 120; ++round) {
            // Used here for fillSource and for the failure text. Every third round goes onto 5-5-5
            // and the rest onto 5-6-5, and every fourth uses ink 0 in place of 36, so a kept form
            // often meets another layout or ink than it was made for.
            const FastCase c{srcFormat, round % 3 == 0 ? 16 : -16, round % 4 == 0 ? 0 : 36, 0,
                             false,     CopyRoute::Prepared};
            // 0 replaces the picture, 1 redraws it in place, and 2 or 3 leave it alone so that the
            // kept form can be used again.
            const int32_t change = between(random, 0, 3);
            if (src == nullptr || change == 0) {
                // The form is not cleared here: the draw itself has to notice that it was given a
                // different picture.
                src = testing::makeImage(between(random, 1, 40), between(random, 1, 30), srcFormat, 0,
                                         round % 2 == 0 ? kPaletteId : kPaletteWeb216);
                fillSource(*src, c, random);
            } else if (change == 1) {
                fillSource(*src, c, random);
                // The pixels changed while the picture object stayed the same, so the owner has to
                // clear the form. Without this call the next draw could show the old contents.
                prepared.clear();
            }
            const int32_t sw = src->width(), sh = src->height();
            auto dst = testing::makeImage(between(random, 1, 40), between(random, 1, 30), c.dstFormat, 0, kPaletteId);
            testing::fillRandom(*dst, random);
            CopyParams p;
            const int32_t w = between(random, 1, sw + 6), h = between(random, 1, sh + 6);
            p.srcRect = {between(random, -3, sw - 1), between(random, -3, sh - 1), 0, 0};
            p.srcRect.right = p.srcRect.left + w;
            p.srcRect.bottom = p.srcRect.top + h;
            p.dstRect = {between(random, -6, dst->width() - 1), between(random, -6, dst->height() - 1), 0, 0};
            p.dstRect.right = p.dstRect.left + w;
            p.dstRect.bottom = p.dstRect.top + h;
            p.ink = c.ink;
            // A fresh key nearly every round, so a form made for one background colour is soon
            // asked to serve another.
            p.bgColor = colourAt(*src, between(random, 0, sw - 1), between(random, 0, sh - 1)) & 0xFFFFFF;
            if (c.ink == 0) p.bgColor = 0xFFFFFF;
            p.prepared = &prepared;

            // Against the draw from the picture itself (the fast paths above,
            // which the general path checks), and against the general path
            // where the palette's colours are all different.
            auto unprepared = testing::cloneImage(*dst);
            auto general = testing::cloneImage(*dst);
            // The same draw in every other respect, so a difference from the prepared result can
            // only come from the form.
            CopyParams withoutForm = p;
            withoutForm.prepared = nullptr;
            const CopyRoute fast = copyPixelsRoute(*dst, src.get(), p, CopyPaths::Fastest);
            copyPixelsRoute(*unprepared, src.get(), withoutForm, CopyPaths::Fastest);
            copyPixelsRoute(*general, src.get(), p, CopyPaths::GeneralOnly);
            if (fast == CopyRoute::Nothing) continue;
            // At ink 0 with equal layouts there is nothing to convert, and the block copy is
            // chosen ahead of the prepared form.
            if (c.ink == 0 && srcFormat == c.dstFormat) {
                EXPECT_EQ(fast, CopyRoute::RawCopy);
            } else {
                ASSERT_EQ(fast, CopyRoute::Prepared) << describe(c) << ", round " << round;
                ++preparedDraws;
            }
            const auto same = [&c](uint32_t a, uint32_t b) { return sameOn(c.dstFormat, a, b); };
            ASSERT_EQ(testing::firstDifference(*dst, *unprepared, same), "")
                << describe(c) << ", round " << round << ", change " << change << ": prepared vs unprepared";
            // Ink 36 compares indexes on the fast side and colours on the general side. A palette
            // that holds one colour twice makes the two disagree, so pictures with the other
            // palette are checked only against the unprepared draw.
            if (src->paletteId() == kPaletteId) {
                ASSERT_EQ(testing::firstDifference(*dst, *general, same), "")
                    << describe(c) << ", round " << round << ", change " << change << ": prepared vs general";
            }
        }
        EXPECT_GE(preparedDraws, 40) << srcFormat;
    }
}

TEST(FastPaths, FadedPicturesOfTheSameLayoutMatchTheGeneralPath) {
    std::mt19937 random(20261217);
    for (const int32_t format : {-16, 16}) {
        int fastDraws = 0;
        for (int round = 0; round < 100; ++round) {
            auto src = testing::makeImage(between(random, 1, 40), between(random, 1, 30), format);
            testing::fillRandom(*src, random);
            auto dst = testing::makeImage(between(random, 1, 40), between(random, 1, 30), format);
            testing::fillRandom(*dst, random);
            CopyParams p;
            const int32_t w = between(random, 1, src->width() + 6), h = between(random, 1, src->height() + 6);
            // Left and top are set first with zeros for the other two edges, which the next lines
            // fill in from the shared width and height, so these draws are not scaled.
            p.srcRect = {between(random, -3, src->width() - 1), between(random, -3, src->height() - 1), 0, 0};
            p.srcRect.right = p.srcRect.left + w;
            p.srcRect.bottom = p.srcRect.top + h;
            p.dstRect = {between(random, -6, dst->width() - 1), between(random, -6, dst->height() - 1), 0, 0};
            p.dstRect.right = p.dstRect.left + w;
            p.dstRect.bottom = p.dstRect.top + h;
            // Every level now and then, the extremes included.
            p.blend = round < 4 ? std::array{1, 2, 253, 254}[static_cast<size_t>(round)] : between(random, 1, 254);
            auto general = testing::cloneImage(*dst);
            const CopyRoute fast = copyPixelsRoute(*dst, src.get(), p, CopyPaths::Fastest);
            copyPixelsRoute(*general, src.get(), p, CopyPaths::GeneralOnly);
            if (fast == CopyRoute::Nothing) continue;
            // The blend never reaches 255 in this test: an unfaded draw between equal layouts is a
            // plain RawCopy and would fail here. Levels 1, 2, 253 and 254 come in the first four
            // rounds, where rounding next to the extremes would show.
            ASSERT_EQ(fast, CopyRoute::Blend16) << format;
            ++fastDraws;
            const std::string difference = testing::firstDifference(
                *dst, *general, [format](uint32_t a, uint32_t b) { return sameOn(format, a, b); });
            ASSERT_EQ(difference, "") << "onto " << format << ", round " << round << ", blend " << p.blend;
        }
        EXPECT_GE(fastDraws, 40) << format;
    }
}

TEST(FastPaths, PicturesWeighedByAMaskOrABlendMatchTheGeneralPath) {
    // A sprite faded, stretched and drawn through its matte (1 bit) or a mask
    // of levels (8 bits), at the inks whose result is the source colour, and
    // at ink 36 (a ball's shadow).
    std::mt19937 random(20261219);
    // Five source formats onto two layouts with 120 rounds each make 1200 pairs of draws.
    for (const int32_t srcFormat : {8, 16, -16, 24, 32}) {
        for (const int32_t dstFormat : {-16, 16}) {
            int fastDraws = 0;
            for (int round = 0; round < 120; ++round) {
                const int32_t sw = between(random, 1, 40), sh = between(random, 1, 30);
                auto src = testing::makeImage(sw, sh, srcFormat, 0, kPaletteId);
                testing::fillRandom(*src, random);
                auto dst = testing::makeImage(between(random, 1, 60), between(random, 1, 60), dstFormat, 0, kPaletteId);
                testing::fillRandom(*dst, random);
                CopyParams p;
                p.srcRect = {between(random, -3, sw - 1), between(random, -3, sh - 1), 0, 0};
                p.srcRect.right = p.srcRect.left + between(random, 1, sw + 6);
                p.srcRect.bottom = p.srcRect.top + between(random, 1, sh + 6);
                p.dstRect = {between(random, -6, dst->width() - 1), between(random, -6, dst->height() - 1), 0, 0};
                // Every third round keeps the source size, so the unscaled form of these draws is
                // covered too.
                const bool scaled = round % 3 != 0;
                p.dstRect.right = p.dstRect.left + (scaled ? between(random, 1, 70) : p.srcRect.right - p.srcRect.left);
                p.dstRect.bottom =
                    p.dstRect.top + (scaled ? between(random, 1, 70) : p.srcRect.bottom - p.srcRect.top);
                // The ink follows round % 4 and the mask depth below round / 4 % 3, so any twelve
                // rounds in a row from a multiple of twelve pair each of the four inks with no
                // mask, a 1-bit and an 8-bit one.
                p.ink = std::array{0, 8, 9, 36}[static_cast<size_t>(round % 4)];
                // Ink 36 leaves one of the picture's colours.
                if (p.ink == 36) p.bgColor = colourAt(*src, between(random, 0, sw - 1), between(random, 0, sh - 1)) & 0xFFFFFF;
                // Five shares no factor with that cycle of twelve, so in 120 rounds each pairing
                // of ink and mask is drawn unfaded twice and faded eight times.
                p.blend = round % 5 == 0 ? 255 : between(random, 1, 254);
                std::unique_ptr<Image> mask;
                if (const int32_t depth = std::array{0, 1, 8}[static_cast<size_t>(round / 4 % 3)]; depth != 0) {
                    mask = testing::makeImage(between(random, 1, sw + 4), between(random, 1, sh + 4), depth);
                    testing::fillRandom(*mask, random);
                    p.maskImage = mask.get();
                    p.maskOffset = {between(random, -3, 3), between(random, -3, 3)};
                }
                auto general = testing::cloneImage(*dst);
                const CopyRoute fast = copyPixelsRoute(*dst, src.get(), p, CopyPaths::Fastest);
                copyPixelsRoute(*general, src.get(), p, CopyPaths::GeneralOnly);
                // Rounds that take another route, or draw nothing, are still compared but do not
                // count. An unfaded, unscaled draw without a mask, for example, belongs to a route
                // tested above.
                if (fast == CopyRoute::Weighed16) ++fastDraws;
                const std::string difference = testing::firstDifference(
                    *dst, *general, [dstFormat](uint32_t a, uint32_t b) { return sameOn(dstFormat, a, b); });
                ASSERT_EQ(difference, "") << srcFormat << " onto " << dstFormat << ", round " << round << ", ink "
                                          << p.ink << ", blend " << p.blend << (scaled ? ", scaled" : "");
            }
            EXPECT_GE(fastDraws, 40) << srcFormat << " onto " << dstFormat;
        }
    }
}

TEST(FastPaths, AClippedDrawGivesTheUnclippedPixelsInsideTheClip) {
    // Scaled and unscaled, through every route: inside the clip the pixels of
    // the whole draw, outside it the destination as it was.
    std::mt19937 random(20261218);
    struct Case {
        int32_t srcFormat, dstFormat, ink, blend;
        bool alpha;
    };
    // Each row is one combination of formats, ink, blend and alpha, and each is drawn unscaled in
    // even rounds and scaled in odd ones.
    const Case cases[] = {{-16, -16, 0, 255, false}, {8, -16, 36, 255, false}, {8, -16, 36, 120, false},
                          {32, -16, 0, 255, true},   {32, 16, 0, 90, true},    {-16, -16, 0, 51, false},
                          {24, 32, 7, 255, false},   {8, 8, 36, 255, false},   {16, -16, 39, 200, false}};
    for (const Case& c : cases) {
        for (int round = 0; round < 60; ++round) {
            auto src = testing::makeImage(between(random, 1, 40), between(random, 1, 30), c.srcFormat, c.alpha ? 1 : 0,
                                          kPaletteId);
            testing::fillRandom(*src, random);
            auto dst = testing::makeImage(between(random, 1, 50), between(random, 1, 50), c.dstFormat, 0, kPaletteId);
            testing::fillRandom(*dst, random);
            CopyParams p;
            p.srcRect = {between(random, -3, src->width() - 1), between(random, -3, src->height() - 1), 0, 0};
            p.srcRect.right = p.srcRect.left + between(random, 1, src->width() + 6);
            p.srcRect.bottom = p.srcRect.top + between(random, 1, src->height() + 6);
            const bool scaled = round % 2 == 1;
            p.dstRect = {between(random, -6, dst->width() - 1), between(random, -6, dst->height() - 1), 0, 0};
            p.dstRect.right = p.dstRect.left + (scaled ? between(random, 1, 60) : p.srcRect.right - p.srcRect.left);
            p.dstRect.bottom = p.dstRect.top + (scaled ? between(random, 1, 60) : p.srcRect.bottom - p.srcRect.top);
            p.ink = c.ink;
            p.blend = c.blend;
            p.bgColor = colourAt(*src, 0, 0) & 0xFFFFFF;
            if (c.ink == 0) p.bgColor = 0xFFFFFF;
            // The whole draw has to be made before p.clip is set below, since both draws use the
            // same parameters.
            auto whole = testing::cloneImage(*dst);
            copyPixels(*whole, src.get(), p);
            // The edges are independent, so the clip may reach outside the destination or be
            // inverted, such as left 20 and right 5. No pixel then counts as inside, and the
            // clipped draw must change nothing.
            const values::IntRect clip{between(random, -4, dst->width()), between(random, -4, dst->height()),
                                       between(random, 0, 54), between(random, 0, 54)};
            p.clip = clip;
            auto clipped = testing::cloneImage(*dst);
            copyPixels(*clipped, src.get(), p);
            for (int32_t y = 0; y < dst->height(); ++y)
                for (int32_t x = 0; x < dst->width(); ++x) {
                    // For a scaled draw this fails if stepping through the source begins anew at
                    // the clip's edge instead of at the edge of the destination rectangle. Both
                    // draws went to copies, so *dst still holds the pixels expected outside.
                    const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    ASSERT_EQ(getPixelRaw(*clipped, x, y), getPixelRaw(inside ? *whole : *dst, x, y))
                        << c.srcFormat << " onto " << c.dstFormat << ", ink " << c.ink << ", round " << round << " at "
                        << x << ", " << y << (inside ? " inside" : " outside");
                }
        }
    }
}

TEST(FastPaths, TheNamedComparisonsOfInk36DifferFromTheGeneralPath) {
    // Onto 5-6-5 the fast path compares 16-bit forms: a source colour that only
    // differs from bgColor in bits the destination drops is skipped there, and
    // drawn by the general path.
    auto src = testing::makeImage(2, 1, 24);
    // Both greys have the same 5-6-5 form 0x8410: 0x80 and 0x81 give 16 when shifted right by 3
    // and 32 when shifted by 2.
    setPixelRaw(*src, 0, 0, 0x808080);
    setPixelRaw(*src, 1, 0, 0x818181);
    CopyParams p;
    p.srcRect = p.dstRect = {0, 0, 2, 1};
    p.ink = 36;
    p.bgColor = 0x808080;
    auto fast = testing::makeImage(2, 1, -16);
    auto general = testing::makeImage(2, 1, -16);
    // The destination starts at 0 and neither grey becomes 0, so a 0 read back below means that
    // the pixel was skipped.
    EXPECT_EQ(copyPixelsRoute(*fast, src.get(), p), CopyRoute::Direct16);
    copyPixelsRoute(*general, src.get(), p, CopyPaths::GeneralOnly);
    EXPECT_EQ(getPixelRaw(*fast, 0, 0), 0u);
    EXPECT_EQ(getPixelRaw(*fast, 1, 0), 0u);
    EXPECT_EQ(getPixelRaw(*general, 0, 0), 0u);
    EXPECT_EQ(getPixelRaw(*general, 1, 0), testing::to565(0x818181));

    // 8-bit sources compare indexes with the one nearest to bgColor, which
    // need not be bgColor itself.
    auto indexed = testing::makeImage(1, 1, 8, 0, 0);
    setPixelRaw(*indexed, 0, 0, 0x80); // grey 0x808080
    p.srcRect = p.dstRect = {0, 0, 1, 1};
    // One step away from 0x808080 in red and in blue, so index 0x80 is the nearest grey though not
    // the same colour. The fast path skips the pixel; the general path compares full colours and
    // draws it as 0x8410.
    p.bgColor = 0x7F8081;
    auto fast8 = testing::makeImage(1, 1, -16);
    auto general8 = testing::makeImage(1, 1, -16);
    EXPECT_EQ(copyPixelsRoute(*fast8, indexed.get(), p), CopyRoute::Direct16);
    copyPixelsRoute(*general8, indexed.get(), p, CopyPaths::GeneralOnly);
    EXPECT_EQ(getPixelRaw(*fast8, 0, 0), 0u);
    EXPECT_EQ(getPixelRaw(*general8, 0, 0), 0x8410u);
}

// Each case differs from a served draw in some condition, such as the mask's depth, the ink, the
// colours or the scale. Only the route is checked, so the pictures are not filled.
TEST(FastPaths, DrawsTheyDoNotServeGoTheGeneralWay) {
    struct Case {
        const char* name;
        int32_t srcFormat, dstFormat, ink, blend;
        uint32_t fg, bg;
        int32_t maskDepth;
        bool scaled;
    };
    const Case cases[] = {
        {"4-bit scaled", 4, -16, 0, 255, 0, 0xFFFFFF, 0, true},
        {"colourised", -16, -16, 0, 255, 0xFF0000, 0xFFFFFF, 0, false},
        {"colourised and scaled", 8, -16, 0, 255, 0xFF0000, 0xFFFFFF, 0, true},
        {"other ink", -16, -16, 7, 255, 0, 0xFFFFFF, 0, false},
        {"8-bit mask of a 4-bit picture", 4, -16, 9, 255, 0, 0xFFFFFF, 8, false},
        {"8-bit mask with ink 53", 8, -16, 53, 255, 0, 0xFFFFFF, 8, true},
        {"8-bit palette changes", 8, 8, 0, 255, 0, 0xFFFFFF, 0, false},
        {"32-bit destination", 24, 32, 36, 255, 0, 0xFFFFFF, 0, false},
    };
    for (const Case& c : cases) {
        auto src = testing::makeImage(8, 8, c.srcFormat, 0, -1);
        // This one case gives source and destination different palettes, so the 8-bit indexes
        // cannot be copied as they are. It is found by name, so renaming it in the table without
        // changing this line would give both the same palette.
        auto dst = testing::makeImage(16, 16, c.dstFormat, 0, std::string(c.name) == "8-bit palette changes" ? 0 : -1);
        auto mask = c.maskDepth != 0 ? testing::makeImage(8, 8, c.maskDepth) : nullptr;
        CopyParams p;
        p.srcRect = {0, 0, 8, 8};
        // A scaled case doubles the 8 x 8 picture to fill the 16 x 16 destination; the others
        // cover its top left quarter.
        p.dstRect = {0, 0, c.scaled ? 16 : 8, c.scaled ? 16 : 8};
        p.ink = c.ink;
        p.blend = c.blend;
        p.foreColor = c.fg;
        p.bgColor = c.bg;
        p.maskImage = mask.get();
        EXPECT_EQ(copyPixelsRoute(*dst, src.get(), p), CopyRoute::General) << c.name;
    }
}

} // namespace
} // namespace kestrel::graphics
