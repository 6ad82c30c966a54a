// The redraw of a frame entry: the stage image after it, the area redrawn and
// presented, the text sprite's compositing and the turned stage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "EngineTestSupport.h"
#include "cast/TextMember.h"
#include "engine/RuntimeFunctions.h"
#include "engine/SpriteObject.h"
#include "graphics/Image.h"
#include "platform/FaultInjection.h"

using namespace kestrel;
using namespace kestrel::enginetest;
using values::Datum;
namespace sym = values::sym;

namespace {

constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A blue stage with a red bitmap (10) and a green one (11), both 20 x 20.
class RenderTest : public MovieFixture {
  protected:
    RenderTest() {
        movie.bgColor = 0x0000FF;
        movie.addBitmap(10, 20, 20, 0xFF0000);
        movie.addBitmap(11, 20, 20, 0x00FF00);
        movie.idleHandlerPeriod = 0;
        movie.rolloverPeriod = 0;
    }

    uint32_t pixel(int32_t x, int32_t y) { return graphics::colourAt(*movie.stagePicture(), x, y); }
};

// An 8-bit grayscale BMP, `width` x `height`, whose left half is black and
// right half white.
std::vector<char> halfBlackBmp(int32_t width, int32_t height) {
    const int32_t stride = (width + 3) & ~3;
    const uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<char> bytes;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<char>(v));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    u32(offset + static_cast<uint32_t>(stride * height));
    u32(0);
    u32(offset);
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(height));
    u16(1);
    u16(8);
    u32(0);
    u32(static_cast<uint32_t>(stride * height));
    u32(2835);
    u32(2835);
    u32(256);
    u32(0);
    for (uint32_t i = 0; i < 256; ++i)
        u32(i << 16 | i << 8 | i);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < stride; ++x)
            bytes.push_back(static_cast<char>(x < width / 2 ? 0 : 255));
    return bytes;
}

} // namespace

TEST_F(RenderTest, TheFirstFrameDrawsTheWholeStage) {
    span(1, 1, 60, 3, at(10, 10, 10));
    span(2, 1, 60, 4, at(11, 100, 200));
    movie.open();
    movie.goToFrame(1);
    const struct {
        int32_t x, y;
        uint32_t colour;
    } probes[] = {{5, 5, kBlue},      {10, 10, kRed},     {29, 29, kRed},    {30, 30, kBlue},
                  {100, 200, kGreen}, {119, 219, kGreen}, {120, 219, kBlue}, {239, 319, kBlue}};
    for (const auto& p : probes)
        EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
    EXPECT_EQ(window.presents, 1);
    EXPECT_EQ(window.invalidated.back(), (platform::PixelRect{0, 0, 240, 320}));
}

TEST_F(RenderTest, OnlyTheUnionOfTheChangedRectsIsRedrawnAndPresented) {
    span(1, 1, 60, 3, at(10, 10, 10));
    span(2, 1, 60, 4, at(11, 100, 200));
    movie.open();
    movie.goToFrame(1);
    // A mark outside what will change: a redraw of the whole stage would cover it.
    graphics::setPixelRaw(*movie.stagePicture(), 200, 5, graphics::reduce565(0xFFFFFF));

    engine::sprite(Datum(3)).setProp(sym::kLocH, Datum(50));
    movie.goToFrame(2);
    EXPECT_EQ(window.presents, 2);
    EXPECT_EQ(window.invalidated.back(), (platform::PixelRect{10, 10, 70, 30}));
    EXPECT_EQ(pixel(15, 15), kBlue);
    EXPECT_EQ(pixel(50, 10), kRed);
    EXPECT_EQ(pixel(200, 5), kWhite);

    // Nothing changed: the frame entry still presents once, an empty area.
    movie.goToFrame(3);
    EXPECT_EQ(window.presents, 3);
    EXPECT_TRUE(window.invalidated.back().empty());

    // A forced area is presented without a redraw.
    movie.forceRect({0, 0, 5, 5});
    movie.goToFrame(4);
    EXPECT_EQ(window.invalidated.back(), (platform::PixelRect{0, 0, 5, 5}));
}

TEST_F(RenderTest, SpritesAreClippedToTheRedrawnArea) {
    // 3 lies under 4; only 4 moves, and a sliver of it stays over 3.
    span(1, 1, 60, 3, at(10, 0, 0));
    span(2, 1, 60, 4, at(11, 15, 0));
    movie.open();
    movie.goToFrame(1);
    EXPECT_EQ(pixel(16, 5), kGreen);
    engine::sprite(Datum(4)).setProp(sym::kLocV, Datum(2));
    movie.goToFrame(2);
    EXPECT_EQ(pixel(16, 1), kRed);
    EXPECT_EQ(pixel(16, 5), kGreen);
    EXPECT_EQ(pixel(25, 1), kBlue);
    EXPECT_EQ(pixel(10, 5), kRed);
}

TEST_F(RenderTest, BlendMixesTheSpriteWithWhatLiesBelow) {
    span(1, 1, 60, 3, at(10, 0, 0));
    movie.open();
    movie.goToFrame(1);
    engine::sprite(Datum(3)).setProp(sym::kBlendLevel, Datum(128));
    movie.goToFrame(2);
    const uint32_t mixed = pixel(5, 5);
    // Half red over blue, within the 5-bit steps of the stage.
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 128, 9);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 127, 9);
    EXPECT_EQ((mixed >> 8) & 0xFF, 0u);
}

// Text member 20 (red text on white, its picture halfBlackBmp(8, 4) in a
// file) shown by sprite 3 at (10, 10); the file's folder, to be removed.
std::filesystem::path addTextSprite(TestMovie& movie, const std::function<void(Stream)>& span) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("kestrel-engine-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::vector<char> bmp = halfBlackBmp(8, 4);
    std::ofstream(folder / "text.bmp", std::ios::binary).write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
    movie.addMember(Datum(new cast::TextMember(20, 1, 8, 4, 0xFF0000, 0xFFFFFF, values::String("words"),
                                               values::String((folder / "text.bmp").string().c_str()), 0, 0, 0),
                          values::adoptRef));
    span({9, 1, 10, 20, 0, 10, 1, 10, 11, 1000});
    return folder;
}

TEST_F(RenderTest, TextSpritesDrawTheirPictureAsCoverageOfTheTextColour) {
    const auto folder = addTextSprite(movie, [&](Stream stream) { span(1, 1, 60, 3, std::move(stream)); });
    movie.open();

    struct Case {
        int32_t ink, blend;
        uint32_t left, right; // the picture's black half and white half on the stage
    };
    const Case cases[] = {
        {0, 255, kRed, kWhite}, // a box of the member's background colour behind the text
        {36, 255, kRed, kBlue}, // the text alone
        {8, 255, kRed, kBlue},
    };
    int32_t frame = 0;
    for (const Case& c : cases) {
        engine::sprite(Datum(3)).setProp(sym::kInk, Datum(c.ink));
        engine::sprite(Datum(3)).setProp(sym::kBlendLevel, Datum(c.blend));
        movie.goToFrame(++frame);
        EXPECT_EQ(pixel(11, 11), c.left) << "ink " << c.ink;
        EXPECT_EQ(pixel(16, 11), c.right) << "ink " << c.ink;
        EXPECT_EQ(pixel(18, 11), kBlue) << "ink " << c.ink;
    }

    // Another blend: the text colour through the picture, mixed with the stage.
    engine::sprite(Datum(3)).setProp(sym::kInk, Datum(0));
    engine::sprite(Datum(3)).setProp(sym::kBlendLevel, Datum(128));
    movie.goToFrame(++frame);
    EXPECT_NEAR(static_cast<int>((pixel(11, 11) >> 16) & 0xFF), 128, 9);
    EXPECT_EQ(pixel(16, 11), kBlue);
    std::filesystem::remove_all(folder);
}

// Drawing a text sprite allocates (the box behind the text, the colour image);
// when that memory is short at first, the purge passes the member being drawn by.
TEST_F(RenderTest, ATextSpriteKeepsItsMemberWhileItIsDrawnAndMemoryIsShort) {
    const auto folder = addTextSprite(movie, [&](Stream stream) { span(1, 1, 60, 3, std::move(stream)); });
    movie.open();
    movie.goToFrame(1);
    const cast::Member* words = cast::memberOf(movie.members().findMember(20, 1));
    ASSERT_NE(words, nullptr);
    // A first partial redraw makes the scratch image, which is then kept.
    engine::sprite(Datum(3)).setProp(sym::kLocH, Datum(12));
    movie.goToFrame(2);
    for (int32_t blend : {255, 128}) {
        SCOPED_TRACE(blend);
        engine::sprite(Datum(3)).setProp(sym::kBlendLevel, Datum(blend));
        platform::failNthCall(platform::FaultSite::ImageCreation, 1);
        movie.goToFrame(2);
        EXPECT_EQ(platform::injectedFailures(platform::FaultSite::ImageCreation), 1);
        platform::clearFaults();
        EXPECT_TRUE(words->loaded());
        movie.goToFrame(1);
    }
    EXPECT_NEAR(static_cast<int>((pixel(13, 11) >> 16) & 0xFF), 128, 9);
    std::filesystem::remove_all(folder);
}

TEST_F(RenderTest, ATurnedStagePresentsAndReadsThePenTurnedBack) {
    movie.orientation = -90;
    span(1, 1, 60, 3, at(10, 10, 20));
    movie.open();
    EXPECT_EQ(movie.stageRect, (values::IntRect{0, 0, 320, 240}));
    movie.goToFrame(1);
    EXPECT_EQ(window.invalidated.back(), (platform::PixelRect{0, 0, 240, 320}));
    engine::sprite(Datum(3)).setProp(sym::kLocV, Datum(21));
    movie.goToFrame(2);
    // Stage (10, 20, 30, 41) onto the screen: (W - b, l, W - t, r).
    EXPECT_EQ(window.invalidated.back(), (platform::PixelRect{199, 10, 220, 30}));
    pen(200, 15);
    EXPECT_EQ(engine::mouseH(), 15);
    EXPECT_EQ(engine::mouseV(), 40);
    EXPECT_EQ(movie.hitTest(engine::mouseH(), engine::mouseV(), 0, true), 3);
}
