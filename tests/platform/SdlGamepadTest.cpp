// A gamepad in the desktop window: SDL's virtual joystick stands in for a pad
// plugged in while the program runs, on SDL's dummy display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/DesktopKeys.h"
#include "platform/sdl/SdlWindow.h"

using namespace kestrel::platform;

namespace {

class SdlGamepadInWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy display gives the window no focus, without which SDL holds pad events back.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        std::string error;
        window_ = SdlWindow::create({"gamepad test", 1, false, 0, 0, kDisplayFormat565}, error);
        ASSERT_NE(window_, nullptr) << error;
        for (Uint32 id = 1; id < 16 && renderer_ == nullptr; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id);
                w != nullptr && SDL_GetWindowTitle(w) == std::string("gamepad test"))
                renderer_ = SDL_GetRenderer(w);
        ASSERT_NE(renderer_, nullptr);
    }
    void TearDown() override {
        if (pad_ != nullptr) SDL_JoystickClose(pad_);
        window_.reset();
    }

    // The pen, key and quit messages the window delivers now.
    std::vector<WindowMessage> input() {
        std::vector<WindowMessage> out;
        WindowMessage m;
        while (window_->peekMessage(m))
            if (m.kind != MessageKind::Paint) out.push_back(m);
        return out;
    }
    // The colour (0xRRGGBB) of a window pixel as last drawn.
    uint32_t pixel(int x, int y) {
        uint32_t p = 0;
        const SDL_Rect one{x, y, 1, 1};
        SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGB888, &p, 4);
        return p & 0xFFFFFF;
    }
    void plugIn() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        pad_ = SDL_JoystickOpen(index);
        ASSERT_NE(pad_, nullptr);
        input(); // the window takes the pad up
    }

    std::unique_ptr<SdlWindow> window_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Joystick* pad_ = nullptr;
};

} // namespace

TEST_F(SdlGamepadInWindow, APadPluggedInIsTheStylusWithItsPointerDrawnOverTheScreen) {
    plugIn();
    EXPECT_EQ(pixel(120, 160), 0x000000u) << "no pointer before the pad is used";
    // A: the pen goes down where the pointer starts, the middle of the screen.
    SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, 1);
    auto got = input();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, MessageKind::PenDown);
    EXPECT_EQ(got[0].x, 120);
    EXPECT_EQ(got[0].y, 160);
    EXPECT_NE(pixel(120, 160), 0x000000u) << "the pointer is drawn while the pad is in use";
    SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, 0);
    EXPECT_EQ(input().at(0).kind, MessageKind::PenUp);

    // The stick all the way right for a while: the pen moves right, the pointer with it.
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    input();
    SDL_Delay(150);
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 0);
    got = input();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, MessageKind::PenMove);
    EXPECT_GT(got.back().x, 140);
    EXPECT_EQ(got.back().y, 160);
    EXPECT_NE(pixel(got.back().x, 160), 0x000000u);
    EXPECT_EQ(pixel(120, 160), 0x000000u) << "the screen's own pixels are untouched where the pointer was";

    // Start and Back are the start and quit buttons.
    SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_START, 1);
    got = input();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, MessageKind::KeyDown);
    EXPECT_EQ(got[0].key, findDesktopKey("f4")->virtualKey);
    SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_BACK, 1);
    got = input();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, MessageKind::QuitButton);

    // The mouse takes over: the pointer is no longer drawn.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 10;
    SDL_PushEvent(&motion);
    input();
    for (int x = 100; x < 240; ++x)
        ASSERT_EQ(pixel(x, 160), 0x000000u) << x;
}

TEST_F(SdlGamepadInWindow, UnpluggingWithThePenDownLiftsIt) {
    plugIn();
    SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, 1);
    ASSERT_EQ(input().at(0).kind, MessageKind::PenDown);
    SDL_JoystickClose(pad_);
    pad_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
    const auto got = input();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, MessageKind::PenUp);
    EXPECT_EQ(pixel(120, 160), 0x000000u) << "the pointer is gone with the pad";
}
