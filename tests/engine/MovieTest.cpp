/*
 * Drives a movie through opening, frame steps, jumps and closing, with a clock that moves when a
 * test advances it, and checks the frames entered and the order of the events. A recording
 * subclass of the movie logs each event and frame entry and can call back into the test from
 * inside it, which is how jumps made by scripts are imitated. Stepping tests open the movie,
 * advance the clock as the tempo requires and call tick(). The platform is reached through a
 * global pointer that the fixture sets and clears; a test that needs a window puts its own
 * platform there and must restore the fixture's.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/EventBits.h"
#include "engine/Movie.h"
#include "platform/Alert.h"
#include "platform/PlatformObject.h"
#include "values/ObjectPool.h"
#include "values/SymbolTable.h"
#include "values/ValueSettings.h"

using namespace kestrel;
using engine::Movie;

namespace {

// A movie that records the events and frame entries the engine makes, and lets
// a test act as a script handler on any of them.
class RecordingMovie : public Movie {
  public:
    // Movie events are logged by name alone, frame events as the name and the current frame, and
    // frame entries as "enter" and the target frame.
    std::vector<std::string> log;
    std::function<void(const std::string&)> onEvent;

    // The base version is not called, so no script handler runs; false is returned for every
    // event.
    bool sendMovieEvent(int32_t eventId, int, values::Datum*, values::Datum* const*) override {
        record(std::string(values::symbolTable().nameOfId(eventId).view()));
        return false;
    }
    void sendFrameEvent(uint32_t bit) override {
        const int32_t id = engine::eventIdOfBit(bit);
        record(std::string(values::symbolTable().nameOfId(id).view()) + " " + std::to_string(currentFrame));
    }
    // The entry is logged before the base class does the work, so "enter 1" comes ahead of the
    // "prepareFrame 1" sent from inside it.
    void enterFrame(int32_t frame) override {
        record("enter " + std::to_string(frame));
        Movie::enterFrame(frame);
    }

    using Movie::sendMovieEvent;

  private:
    // The entry is stored before the callback runs, so whatever the callback sets off is logged
    // after it. The callback receives the caller's string, not the element in the log, and so
    // stays valid when nested entries make the vector grow.
    void record(const std::string& entry) {
        log.push_back(entry);
        if (onEvent) onEvent(entry);
    }
};

// A window that counts close requests and reports a chosen display format.
struct FakeWindow : platform::Window {
    int closes = 0;
    int32_t format = platform::kDisplayFormat565;
    void postClose() override { ++closes; }
    void invalidate(const platform::PixelRect&) override {}
    platform::MessageBoxAnswer messageBox(std::string_view, std::string_view, platform::MessageBoxButtons) override {
        return platform::MessageBoxAnswer::No;
    }
    int32_t displayFormat() const override { return format; }
};

class MovieTest : public ::testing::Test {
  protected:
    // Declared before the platform object because members are built in this order and that object
    // is constructed with the clock.
    platform::ManualClock clock{5000};
    platform::PlatformObject platformObject{clock};

    void SetUp() override { platform::thePlatform = &platformObject; }
    void TearDown() override { platform::thePlatform = nullptr; }

    static std::vector<std::string> frameEntries(const std::vector<std::string>& log) {
        std::vector<std::string> entries;
        for (const auto& e : log)
            if (e.rfind("enter ", 0) == 0) entries.push_back(e);
        return entries;
    }
};

} // namespace

TEST_F(MovieTest, ConstructionSetsDefaultsAndRegistersTheBuiltInSymbols) {
    // The constructor reads the time, so the clock is set first. 10000 ms is 600 ticks of a
    // sixtieth of a second, the expected timerBase.
    clock.set(10000);
    RecordingMovie movie;
    EXPECT_EQ(engine::theMovie, &movie);
    EXPECT_EQ(movie.lastFrameTime, 10000);
    EXPECT_EQ(movie.timerBase, 600);
    EXPECT_EQ(movie.colorDepth, 16);
    EXPECT_EQ(movie.floatPrecision(), 4);
    EXPECT_EQ(movie.itemDelimiter(), ",");
    EXPECT_EQ(values::symbolTable().idOfName("exitFrame"), 187);
    EXPECT_EQ(values::symbolTable().size(), 264);
    EXPECT_EQ(movie.toString(), "movie");
}

TEST_F(MovieTest, DestructionWithoutOpenEmptiesTheSymbolsAndForgetsTheMovie) {
    // Made here, ahead of the count, so that the settings' own objects do not look like a leak of
    // the movie.
    values::valueSettings(); // made on first use; it outlives every movie
    const int32_t live = values::objectPool().liveCount();
    {
        RecordingMovie movie;
        // The precision is shared by all values, so a changed one shows whether the next movie
        // starts from the default of 4 again.
        movie.setFloatPrecision(2);
    }
    EXPECT_EQ(engine::theMovie, nullptr);
    EXPECT_EQ(values::symbolTable().size(), 0);
    EXPECT_EQ(values::symbolTable().idOfName("exitFrame"), 0);
    EXPECT_EQ(values::objectPool().liveCount(), live);
    RecordingMovie next;
    EXPECT_EQ(next.floatPrecision(), 4);
}

TEST_F(MovieTest, OpenSettlesStageSizeDepthTempoAndChannels) {
    struct Case {
        int32_t colorDepth, display, settled;
    };
    // The requested depth against the display format.
    const Case cases[] = {{16, -16, -16}, {16, 32, 16}, {32, -16, 32}, {0, 16, 16}, {0, 32, 32}, {-16, 24, 32}};
    for (const auto& c : cases) {
        FakeWindow display;
        display.format = c.display;
        platform::PlatformObject withDisplay(clock, &display);
        platform::thePlatform = &withDisplay;
        RecordingMovie movie;
        movie.colorDepth = c.colorDepth;
        movie.stageWidth = 200;
        movie.stageHeight = 400;
        movie.channelCount = 12;
        ASSERT_TRUE(movie.open());
        EXPECT_EQ(movie.colorDepth, c.settled) << c.colorDepth << " on " << c.display;
        // A width of 200 is raised to 240, while the height of 400 is kept.
        EXPECT_EQ(movie.stageRect, (values::IntRect{0, 0, 240, 400}));
        EXPECT_EQ(movie.dirtyRect, movie.stageRect);
        EXPECT_EQ(movie.forcedRect, movie.stageRect);
        EXPECT_EQ(movie.tempo, 1);
        // Ten channels are added to the twelve asked for, and all 22 start visible.
        EXPECT_EQ(movie.channels.size(), 22u);
        EXPECT_EQ(movie.channelVisible, std::vector<uint8_t>(22, 1));
        // Put back while the window and its platform still exist, because both end with this pass
        // of the loop.
        platform::thePlatform = &platformObject;
    }
}

TEST_F(MovieTest, TurnedStageCoversTheScreenSideways) {
    RecordingMovie movie;
    movie.orientation = 90;
    movie.open();
    EXPECT_EQ(movie.stageWidth, 320);
    EXPECT_EQ(movie.stageHeight, 240);
}

TEST_F(MovieTest, TempoThirtyStepsEveryThirtyThreeMillisecondsWithoutCatchingUp) {
    RecordingMovie movie;
    // The step period is whole milliseconds, 1000 / 30 = 33, so the steps fall at multiples of 33
    // and not of 33.3.
    movie.tempo = 30;
    movie.lastFrame = 100;
    movie.open();
    std::vector<int32_t> stepTimes;
    int32_t frame = movie.currentFrame;
    for (int ms = 0; ms < 200; ++ms) {
        clock.advance(1);
        movie.tick();
        if (movie.currentFrame != frame) {
            stepTimes.push_back(clock.nowMs() - 5000);
            frame = movie.currentFrame;
        }
    }
    EXPECT_EQ(stepTimes, (std::vector<int32_t>{33, 66, 99, 132, 165, 198}));

    // A slow frame delays every later step: no catching up.
    clock.advance(500);
    movie.tick();
    const int32_t afterStall = movie.currentFrame;
    for (int ms = 0; ms < 32; ++ms) {
        clock.advance(1);
        movie.tick();
    }
    EXPECT_EQ(movie.currentFrame, afterStall);
    clock.advance(1);
    movie.tick();
    EXPECT_EQ(movie.currentFrame, afterStall + 1);
}

TEST_F(MovieTest, TempoOfAThousandOrMoreStepsEveryTick) {
    RecordingMovie movie;
    // 1000 / 5000 is 0 in whole milliseconds, so a step is due at once; the clock is not advanced
    // in this test. After lastFrame the movie goes round to frame 1.
    movie.tempo = 5000;
    movie.lastFrame = 3;
    movie.open();
    std::vector<int32_t> frames;
    for (int i = 0; i < 5; ++i) {
        movie.tick();
        frames.push_back(movie.currentFrame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 1, 2}));
}

TEST_F(MovieTest, FirstStepSendsPrepareMovieOnceThenEntersFrameOne) {
    RecordingMovie movie;
    movie.tempo = 10;
    movie.lastFrame = 2;
    // Idle events would otherwise appear in the log and upset the exact comparison.
    movie.idleHandlerPeriod = 0;
    movie.open();
    clock.advance(99);
    movie.tick();
    EXPECT_TRUE(movie.log.empty());
    clock.advance(1);
    movie.tick();
    // exitFrame carries 0 because no frame has been entered yet, and startMovie falls between the
    // first frame's prepareFrame and enterFrame.
    EXPECT_EQ(movie.log, (std::vector<std::string>{"prepareMovie", "exitFrame 0", "enter 1", "prepareFrame 1",
                                                   "startMovie", "enterFrame 1"}));
    for (int i = 0; i < 3; ++i) {
        clock.advance(100);
        movie.tick();
    }
    EXPECT_EQ(frameEntries(movie.log), (std::vector<std::string>{"enter 1", "enter 2", "enter 1", "enter 2"}));
    // Going round to frame 1 again does not start the movie afresh.
    EXPECT_EQ(std::count(movie.log.begin(), movie.log.end(), "prepareMovie"), 1);
}

TEST_F(MovieTest, GoClampsItsFrame) {
    struct Case {
        int32_t target, entered;
    };
    // 0 is let through as it is, negative targets become 1 and targets past the end become
    // lastFrame. The two extremes of the 32-bit range show that the clamping does not overflow.
    const Case cases[] = {{0, 0}, {7, 7}, {11, 10}, {2147483647, 10}, {-5, 1}, {-2147483647 - 1, 1}};
    for (const auto& c : cases) {
        RecordingMovie movie;
        movie.lastFrame = 10;
        movie.open();
        movie.goToFrame(c.target);
        EXPECT_EQ(movie.currentFrame, c.entered) << c.target;
        EXPECT_TRUE(movie.goPending);
    }
}

TEST_F(MovieTest, GoToFrameZeroThenTheNextStepEntersFrameOne) {
    RecordingMovie movie;
    movie.tempo = 1000;
    movie.lastFrame = 5;
    movie.open();
    movie.goToFrame(0);
    EXPECT_EQ(movie.currentFrame, 0);
    movie.tick();
    EXPECT_EQ(movie.currentFrame, 1);
}

TEST_F(MovieTest, GoInsidePrepareMovieIsIgnored) {
    RecordingMovie movie;
    movie.tempo = 1000;
    movie.lastFrame = 10;
    movie.open();
    movie.onEvent = [&](const std::string& e) {
        // The jump is made while the first step is under way; it is dropped and that step goes on
        // to frame 1.
        if (e == "prepareMovie") movie.goToFrame(7);
    };
    movie.tick();
    EXPECT_EQ(movie.currentFrame, 1);
    EXPECT_EQ(frameEntries(movie.log), (std::vector<std::string>{"enter 1"}));
}

TEST_F(MovieTest, GoFromExitFrameReplacesTheStep) {
    RecordingMovie movie;
    movie.tempo = 1000;
    movie.lastFrame = 20;
    movie.open();
    movie.goToFrame(4);
    // Clears what the first jump logged, so that the comparison covers the step alone.
    movie.log.clear();
    movie.onEvent = [&](const std::string& e) {
        // The jump enters frame 10 from inside the event, and the step then leaves the frame there
        // instead of moving on to 5 or 11. The step also clears goPending.
        if (e == "exitFrame 4") movie.goToFrame(10);
    };
    movie.tick();
    EXPECT_EQ(movie.currentFrame, 10);
    EXPECT_EQ(movie.log, (std::vector<std::string>{"exitFrame 4", "enter 10", "prepareFrame 10", "enterFrame 10"}));
    EXPECT_FALSE(movie.goPending);
}

TEST_F(MovieTest, GoOutsideExitFrameEntersAtOnceWithoutExitFrame) {
    RecordingMovie movie;
    movie.tempo = 1000;
    movie.lastFrame = 20;
    movie.open();
    movie.tick();
    movie.log.clear();
    movie.goToFrame(8);
    EXPECT_EQ(movie.log, (std::vector<std::string>{"enter 8", "prepareFrame 8", "enterFrame 8"}));
    // Outside a step the flag stays up until the next tick, which clears it but still moves on,
    // from 8 to 9.
    EXPECT_TRUE(movie.goPending);
    movie.tick();
    EXPECT_EQ(movie.currentFrame, 9);
    EXPECT_FALSE(movie.goPending);
}

TEST_F(MovieTest, GoWhileBlockedDoesNothing) {
    RecordingMovie movie;
    movie.lastFrame = 10;
    movie.open();
    movie.goBlocked = true;
    movie.goToFrame(5);
    // The frame stays at 0, its value before the first step, and no event is sent.
    EXPECT_EQ(movie.currentFrame, 0);
    EXPECT_TRUE(movie.log.empty());
}

TEST_F(MovieTest, IdleComesAtMostEverySixteenMillisecondsAndPeriodZeroStopsIt) {
    RecordingMovie movie;
    movie.tempo = 1; // no frame steps within the test
    movie.open();
    for (int ms = 0; ms < 64; ++ms) {
        clock.advance(1);
        movie.tick();
    }
    // 64 ticks of 1 ms with 16 ms between events give 64 / 16 = 4. They come although no frame has
    // been entered yet.
    EXPECT_EQ(std::count(movie.log.begin(), movie.log.end(), "idle"), 4);
    movie.idleHandlerPeriod = 0;
    movie.log.clear();
    for (int ms = 0; ms < 64; ++ms) {
        clock.advance(1);
        movie.tick();
    }
    EXPECT_EQ(std::count(movie.log.begin(), movie.log.end(), "idle"), 0);
}

TEST_F(MovieTest, QuitSendsStopMovieAndPostsClose) {
    FakeWindow window;
    platform::PlatformObject withWindow(clock, &window);
    // The inner block ends the movie while this platform is still installed; the fixture's is
    // restored after that.
    platform::thePlatform = &withWindow;
    {
        RecordingMovie movie;
        movie.quit();
        EXPECT_EQ(movie.log, (std::vector<std::string>{"stopMovie"}));
        EXPECT_EQ(window.closes, 1);
    }
    platform::thePlatform = &platformObject;
}

TEST_F(MovieTest, PutWritesTheStringFormAsAnAlert) {
    RecordingMovie movie;
    platform::AlertCapture capture;
    // put works on a movie that has not been opened.
    movie.put(values::Datum(42));
    EXPECT_EQ(capture.text(), "-- 42\r\n");
}
