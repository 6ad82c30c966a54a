#include <gtest/gtest.h>

#include "platform/DesktopKeys.h"
#include "platform/GamepadPointer.h"
#include "platform/headless/InputScript.h"

using namespace kestrel::platform;

namespace {

std::vector<WindowMessage> apply(GamepadPointer& pad, PadControl control, float value) {
    std::vector<WindowMessage> out;
    pad.apply({control, value}, out);
    return out;
}

} // namespace

TEST(GamepadPointer, TheStickAndThePadMoveThePointerAtTheirSpeedsWithinTheScreen) {
    GamepadPointer pad;
    std::vector<WindowMessage> out;
    // Inside the dead zone nothing moves and the pointer stays hidden.
    apply(pad, PadControl::StickX, 0.15f);
    pad.advance(1000, out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(pad.inUse());
    // All the way right: 360 px/s, reported as one pen move at the new pixel.
    apply(pad, PadControl::StickX, 1.0f);
    EXPECT_TRUE(pad.inUse());
    pad.advance(100, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, MessageKind::PenMove);
    EXPECT_EQ(out[0].x, 156);
    EXPECT_EQ(out[0].y, 160);
    // Half way: a quarter of the speed after the dead zone is taken off.
    apply(pad, PadControl::StickX, 0);
    apply(pad, PadControl::StickY, -0.6f);
    pad.advance(1000, out);
    EXPECT_NEAR(pad.y(), 160 - 90, 1);
    // The direction pad adds its own speed, and the screen's edges hold the pointer.
    apply(pad, PadControl::StickY, 0);
    apply(pad, PadControl::Right, 1);
    pad.advance(5000, out);
    EXPECT_EQ(pad.x(), kScreenWidth - 1);
    apply(pad, PadControl::Right, 0);
    out.clear();
    pad.advance(1000, out);
    EXPECT_TRUE(out.empty()) << "released, the pad stops";
}

TEST(GamepadPointer, ButtonsAreThePenTheStartButtonAndTheQuitButton) {
    GamepadPointer pad;
    auto down = apply(pad, PadControl::South, 1);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].kind, MessageKind::PenDown);
    EXPECT_EQ(down[0].x, 120);
    EXPECT_EQ(down[0].y, 160);
    EXPECT_TRUE(apply(pad, PadControl::South, 1).empty()) << "a report of the same state presses nothing";
    EXPECT_EQ(apply(pad, PadControl::South, 0).at(0).kind, MessageKind::PenUp);

    const auto start = apply(pad, PadControl::Start, 1);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].kind, MessageKind::KeyDown);
    EXPECT_EQ(start[0].key, findDesktopKey("f4")->virtualKey);
    EXPECT_EQ(apply(pad, PadControl::Start, 0).at(0).kind, MessageKind::KeyUp);

    EXPECT_EQ(apply(pad, PadControl::Back, 1).at(0).kind, MessageKind::QuitButton);
    EXPECT_TRUE(apply(pad, PadControl::Back, 0).empty());

    // Unplugged with the pen down: the pen is lifted and the pointer hidden.
    apply(pad, PadControl::South, 1);
    std::vector<WindowMessage> out;
    pad.release(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, MessageKind::PenUp);
    EXPECT_FALSE(pad.inUse());
}

TEST(GamepadPointer, ScriptPadLinesBecomeReportsInTimeOrder) {
    std::string error;
    auto script = InputScript::parse("20 pad a up\n10 pad stick -1 0.5\n10 pad start down\n", error);
    ASSERT_TRUE(script) << error;
    PadInput input;
    EXPECT_FALSE(script->takeDuePad(9, input));
    std::vector<std::pair<PadControl, float>> due;
    while (script->takeDuePad(10, input))
        due.emplace_back(input.control, input.value);
    const std::vector<std::pair<PadControl, float>> expected{
        {PadControl::StickX, -1.0f}, {PadControl::StickY, 0.5f}, {PadControl::Start, 1.0f}};
    EXPECT_EQ(due, expected);
    ASSERT_TRUE(script->takeDuePad(20, input));
    EXPECT_EQ(input.control, PadControl::South);
    EXPECT_EQ(input.value, 0.0f);
    EXPECT_TRUE(script->empty());
}
