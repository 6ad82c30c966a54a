// The rally's handlers on the real movie: the serve, the walls, returns and
// misses, the computer's paddle and the player's.
#include <gtest/gtest.h>

#include "tests/game/GameFixture.h"

namespace kestrel::gametest {
namespace {

using RallyTest = GameFixture;
constexpr int32_t kFrameMs = 34; // a little more than one frame at 30 per second

// The ball in field units with its steps.
void placeBall(game::GameVariables& v, int32_t x, int32_t y, double z, int32_t dx, int32_t dy, double dz) {
    v.ballx = Datum(x);
    v.bally = Datum(y);
    v.ballz = Datum(z);
    v.balldx = Datum(dx);
    v.balldy = Datum(dy);
    v.balldz = Datum(dz);
}

TEST_F(RallyTest, ThePlayersServeStartsAtTheCentreOnThePaddle) {
    pen(120, 120);
    openAt(54);
    call(game::kPrepareForPlay); // as OK does
    movie->goToFrame(55);
    tickAfter(kFrameMs);
    EXPECT_EQ(movie->currentFrame, 55);
    EXPECT_EQ(vars().ballx.toInteger(), 115);
    EXPECT_EQ(vars().bally.toInteger(), 115);
    EXPECT_EQ(vars().ballz.toInteger(), 1);
    EXPECT_DOUBLE_EQ(vars().balldz.toFloat(), 1.4);
    EXPECT_EQ(sprite(15).locH, 120);
    EXPECT_EQ(sprite(15).locV, 120);
    EXPECT_EQ(sprite(15).width, 31); // 24 * 64 / 65 + 8 in integers
    EXPECT_EQ(sprite(21).locH, -60); // the "ready" sign slides 4 pixels a frame
}

TEST_F(RallyTest, TheServeEndsAfterTheReadySignHasPassed) {
    pen(120, 120);
    openAt(55);
    int frames = 0;
    while (movie->currentFrame == 55 && frames < 200) {
        tickAfter(kFrameMs);
        ++frames;
    }
    EXPECT_EQ(movie->currentFrame, 56);
    EXPECT_EQ(frames, 92); // 91 steps of 4 pixels from -64 past 300, then the go
    EXPECT_EQ(vars().balldx.toInteger(), 0);
    EXPECT_EQ(vars().balldy.toInteger(), 0);
}

TEST_F(RallyTest, AWallPutsTheBallBackAndLightsItForOneFrame) {
    pen(120, 120);
    openAt(56);
    placeBall(vars(), 222, 100, 30.0, 3, 0, 1.4);
    tickAfter(kFrameMs);
    EXPECT_EQ(vars().ballx.toInteger(), 219);
    EXPECT_EQ(vars().balldx.toInteger(), -3);
    EXPECT_EQ(memberIn(15), 28); // the red ball
    tickAfter(kFrameMs);
    EXPECT_EQ(memberIn(15), 27);
    EXPECT_EQ(vars().ballx.toInteger(), 216);

    // Every wall, each with its own way back in.
    const struct {
        int32_t x, y;
        int32_t wantX, wantY;
    } walls[] = {{225, 100, 219, 100}, {10, 100, 11, 100}, {100, 220, 100, 219}, {100, -4, 100, 11}};
    for (const auto& w : walls) {
        placeBall(vars(), w.x, w.y, 30.0, 2, 2, 1.4);
        call(game::kBoard);
        EXPECT_EQ(vars().ballx.toInteger(), w.wantX) << w.x << "," << w.y;
        EXPECT_EQ(vars().bally.toInteger(), w.wantY) << w.x << "," << w.y;
    }
}

TEST_F(RallyTest, ThePlayerReturnsABall39UnitsOffButNot40) {
    for (const int32_t off : {39, 40}) {
        SCOPED_TRACE(off);
        movie.reset(); // one movie at a time
        movie = std::make_unique<game::GameMovie>();
        pen(100 + off + 5, 105); // the paddle's field place is its stage place less 5
        openAt(56);
        placeBall(vars(), 100, 100, 0.5, 0, 0, -1.4);
        tickAfter(kFrameMs);
        if (off == 39) {
            EXPECT_DOUBLE_EQ(vars().balldz.toFloat(), 1.6); // returned, 0.2 faster
            EXPECT_EQ(vars().balldx.toInteger(), -2);       // pushed away from the paddle's centre
            EXPECT_EQ(vars().balldy.toInteger(), 2);
            EXPECT_EQ(memberIn(20), 26); // the lit paddle
            EXPECT_EQ(vars().comscore, 0);
        } else {
            EXPECT_EQ(vars().comscore, 1);
            EXPECT_EQ(vars().server, 1);
            EXPECT_EQ(memberIn(25), 52); // "s-1"
            EXPECT_EQ(memberIn(15), 27); // the ball waits, one pixel wide
            EXPECT_EQ(sprite(15).width, 1);
            EXPECT_EQ(movie->currentFrame, 55);
        }
    }
}

TEST_F(RallyTest, AMissAtTheBackScoresForThePlayerAndCentresTheComputer) {
    pen(120, 120);
    openAt(56);
    vars().comx = 30;
    vars().comy = 30;
    placeBall(vars(), 180, 180, 64.5, 0, 0, 1.4);
    tickAfter(kFrameMs);
    EXPECT_EQ(vars().playerscore, 1);
    EXPECT_EQ(vars().server, 2);
    EXPECT_EQ(vars().comx, 115);
    EXPECT_EQ(vars().comy, 115);
    EXPECT_EQ(memberIn(24), 52);
    EXPECT_EQ(movie->currentFrame, 55);
}

TEST_F(RallyTest, TheThirdPointEndsTheMatch) {
    pen(120, 120);
    openAt(56);
    vars().comscore = 2;
    placeBall(vars(), 100, 100, 0.5, 0, 0, -1.4);
    pen(220, 40);
    tickAfter(kFrameMs);
    EXPECT_EQ(vars().comscore, 3);
    EXPECT_EQ(movie->currentFrame, 57);
    EXPECT_EQ(memberIn(28), 77); // "lose"
    EXPECT_EQ(vars().comtotal.toInteger(), 1);
}

TEST_F(RallyTest, TheComputersPaddleWaitsInsideItsDeadZone) {
    openAt(56);
    const struct {
        int32_t level, ballx, bally;
        int32_t wantX, wantY;
    } cases[] = {
        {1, 120, 110, 115, 115}, {1, 121, 109, 119, 111}, {2, 125, 105, 115, 115}, {2, 126, 104, 122, 108},
        {3, 130, 100, 115, 115}, {3, 131, 99, 125, 105},  {4, 200, 200, 115, 115},
    };
    for (const auto& c : cases) {
        vars().level = Datum(c.level);
        vars().comx = 115;
        vars().comy = 115;
        vars().ballx = Datum(c.ballx);
        vars().bally = Datum(c.bally);
        call(game::kComMove);
        EXPECT_EQ(vars().comx, c.wantX) << "skill " << c.level << " ball " << c.ballx;
        EXPECT_EQ(vars().comy, c.wantY) << "skill " << c.level << " ball " << c.bally;
    }
    // The paddle is drawn where it was before the move: 115 * 0.434 + 70 = 119.91.
    EXPECT_EQ(sprite(8).locH, 120);
}

TEST_F(RallyTest, ThePaddleFollowsThePenAboveTheControlBar) {
    openAt(56);
    const struct {
        int32_t penH, penV;
        int32_t wantH, wantV;
    } moves[] = {{100, 100, 100, 100}, {60, 270, 100, 100}, {0, 0, 38, 31}, {239, 250, 202, 209}, {120, 260, 120, 209}};
    for (const auto& m : moves) {
        pen(m.penH, m.penV);
        call(game::kMoveStick);
        EXPECT_EQ(sprite(20).locH, m.wantH) << m.penH << "," << m.penV;
        EXPECT_EQ(sprite(20).locV, m.wantV) << m.penH << "," << m.penV;
    }
    // The rim lies a little deeper, pulled toward the centre.
    EXPECT_EQ(sprite(19).locH, 120);
    EXPECT_EQ(sprite(19).locV, 209 + ((120 - 209) * 7) / 120);
}

TEST_F(RallyTest, ShadowsFollowTheBallOnTheFourWalls) {
    openAt(56);
    placeBall(vars(), 46, 184, 13.0, 0, 0, 1.4);
    call(game::kMakeBall);
    call(game::kMakeShadow);
    EXPECT_EQ(sprite(11).locH, 222); // 235 - z
    EXPECT_EQ(sprite(12).locH, 18);  // 5 + z
    EXPECT_EQ(sprite(13).locV, 222);
    EXPECT_EQ(sprite(11).locV, sprite(15).locV);
    EXPECT_EQ(sprite(13).locH, sprite(15).locH);
    // Darker toward the nearer wall: 40 * x / 230 in integers, as percentages.
    EXPECT_EQ(sprite(11).blendLevel, 8 * 255 / 100);
    EXPECT_EQ(sprite(12).blendLevel, 32 * 255 / 100);
    EXPECT_EQ(sprite(11).width, sprite(12).width);
    EXPECT_EQ(sprite(13).height, sprite(14).height);
}

} // namespace
} // namespace kestrel::gametest
