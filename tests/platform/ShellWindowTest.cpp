#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/PlatformObject.h"
#include "platform/headless/HeadlessWindow.h"

using namespace kestrel::platform;

namespace {

std::optional<InputScript> script(const char* text) {
    std::string error;
    return InputScript::parse(text, error);
}

} // namespace

TEST(VirtualClock, ReadingsMoveItByAHundredthOfAMillisecond) {
    VirtualClock clock;
    EXPECT_EQ(clock.peekMs(), VirtualClock::kStartMs);
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ(clock.nowMs(), 0);
    EXPECT_EQ(clock.nowMs(), 0); // the 100th reading sees 0.99 ms
    EXPECT_EQ(clock.nowMs(), 1);
    EXPECT_EQ(clock.peekMs(), 1);
    EXPECT_EQ(clock.peekMs(), 1);
    clock.advanceMs(5);
    EXPECT_EQ(clock.peekMs(), 6);
}

TEST(ShellWindow, PostedMessagesComeFirstThenInputThenOnePaintOfTheInvalidArea) {
    VirtualClock clock;
    HeadlessWindow window(kDisplayFormat565, clock, 1, *script("0 down 3 4\n5 up 3 4\n"), MessageBoxAnswer::No);
    window.invalidate({10, 10, 20, 20});
    window.invalidate({-5, 100, 5, 400}); // clipped to the screen
    window.postClose();
    std::vector<MessageKind> kinds;
    WindowMessage m;
    while (window.peekMessage(m)) {
        kinds.push_back(m.kind);
        if (m.kind == MessageKind::Paint) {
            EXPECT_EQ(m.rect, (PixelRect{0, 10, 20, 320}));
        }
    }
    EXPECT_EQ(kinds, (std::vector<MessageKind>{MessageKind::Close, MessageKind::PenDown, MessageKind::Paint}));
    // The pen goes up at 5 ms: five rounds of 1 ms later.
    window.sleepMs(4);
    EXPECT_FALSE(window.peekMessage(m));
    window.sleepMs(1);
    ASSERT_TRUE(window.peekMessage(m));
    EXPECT_EQ(m.kind, MessageKind::PenUp);
}

// A message posted while handling input comes before the input pumped with it
// (a quit key's close is handled before its key-up).
TEST(ShellWindow, AMessagePostedByAHandlerComesBeforeInputAlreadyPumped) {
    VirtualClock clock;
    HeadlessWindow window(kDisplayFormat565, clock, 1, *script("0 key f1\n"), MessageBoxAnswer::No);
    WindowMessage m;
    ASSERT_TRUE(window.peekMessage(m));
    EXPECT_EQ(m.kind, MessageKind::KeyDown);
    window.postClose();
    std::vector<MessageKind> kinds;
    while (window.peekMessage(m))
        kinds.push_back(m.kind);
    EXPECT_EQ(kinds, (std::vector<MessageKind>{MessageKind::Close, MessageKind::KeyUp}));
}

TEST(ShellWindow, APresentPaintsAtOnceAndTellsTheFrameObserver) {
    VirtualClock clock;
    HeadlessWindow window(kDisplayFormat32, clock, 1, {}, MessageBoxAnswer::Yes);
    std::vector<PixelRect> painted;
    int frames = 0;
    window.setProcedure([&](const WindowMessage& m) {
        if (m.kind == MessageKind::Paint) painted.push_back(m.rect);
    });
    window.setFrameObserver([&] { ++frames; });
    PlatformObject platform(clock, &window);
    platform.present({5, 6, 7, 8});
    platform.present({}); // nothing changed: no paint, but a frame
    EXPECT_EQ(painted, (std::vector<PixelRect>{{5, 6, 7, 8}}));
    EXPECT_EQ(frames, 2);
    WindowMessage m;
    EXPECT_FALSE(window.peekMessage(m)) << "the paint was done, nothing stays invalid";

    const FrameBuffer fb = window.beginDraw();
    EXPECT_EQ(fb.width, kScreenWidth);
    EXPECT_EQ(fb.height, kScreenHeight);
    EXPECT_EQ(fb.xPitchBytes, 4);
    EXPECT_EQ(fb.yPitchBytes, 4 * kScreenWidth);
    EXPECT_EQ(fb.format, kDisplayFormat32);
    window.endDraw({0, 0, 1, 1});
    EXPECT_EQ(window.displayFormat(), kDisplayFormat32);

    // Message boxes are answered as told; an OK box is answered OK.
    EXPECT_EQ(window.messageBox("Wrong Mediafile", "Continue playback?", MessageBoxButtons::YesNo),
              MessageBoxAnswer::Yes);
    EXPECT_EQ(window.messageBox("", "out of memory", MessageBoxButtons::Ok), MessageBoxAnswer::Ok);
    EXPECT_EQ(window.messageBoxes(),
              (std::vector<std::string>{"Wrong Mediafile: Continue playback?", ": out of memory"}));
}

// A wait lets pass the time of the rounds that one round at a time would have
// run before the timeout or the next input: each a sleep of stepMs and the
// tick's one reading, until a round starts in the due millisecond.
TEST(HeadlessWindow, AWaitMovesTheClockAsTheIdleRoundsUntilTheDueMillisecond) {
    struct Case {
        const char* name;
        int32_t stepMs;
        int32_t readingsBefore; // clock readings before the wait
        int32_t timeoutMs;
        const char* input;
        bool posted; // a message waits
    } cases[] = {
        {"timeout, readings crossing milliseconds", 1, 7, 100, "", false},
        {"no timeout: one round", 1, 1, 0, "", false},
        {"three ms a round", 3, 1, 50, "", false},
        {"input before the timeout", 1, 1, 100, "37 key f1\n", false},
        {"input due at once", 1, 1, 100, "0 key f1\n", false},
        {"a message waits: one round", 1, 1, 100, "", true},
    };
    for (const Case& c : cases) {
        VirtualClock jumped;
        VirtualClock stepped;
        HeadlessWindow window(kDisplayFormat565, jumped, c.stepMs, *script(c.input), MessageBoxAnswer::No);
        for (int32_t i = 0; i < c.readingsBefore; ++i) {
            jumped.nowMs();
            stepped.nowMs();
        }
        if (c.posted) window.postClose();
        int64_t dueMs = stepped.peekMs() + c.timeoutMs;
        if (c.input[0] != '\0') dueMs = std::min<int64_t>(dueMs, std::atoi(c.input));
        stepped.advanceMs(c.stepMs);
        while (!c.posted && stepped.peekMs() < dueMs) {
            stepped.nowMs();
            stepped.advanceMs(c.stepMs);
        }
        window.waitMessage(c.timeoutMs);
        EXPECT_EQ(jumped.peekUs(), stepped.peekUs()) << c.name;
    }
}
