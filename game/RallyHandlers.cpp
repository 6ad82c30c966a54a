// The movie script's handlers for the rally: the player's paddle, the side
// walls, the ball and its shadows in perspective, the drifting space picture
// and the computer's paddle.
#include "game/Handlers.h"
#include "game/RallyChannels.h"
#include "game/Scripting.h"

namespace kestrel::game::handlers {

namespace {

using values::add;
using values::divide;
using values::multiply;
using values::subtract;
using namespace rally;

// The pen below this stage row is on the control bar.
constexpr int32_t kControlBarTop = 260;

// The pull of a point at depth z toward the box's centre, in stage pixels.
Datum perspective(const Datum& p, const Datum& z) {
    // A point at 115 lands on stage 120 at any depth, and other points move toward it as z grows.
    // With z 65, p 10 gives 15 + 65 × 105 / 115, about 74; with z 0 it gives 15. The branches
    // differ only in keeping the distance from 115 positive.
    const GameConstants& c = game().constants;
    const Datum shifted = add(p, c.five);
    if (greaterThan(p, 115)) return subtract(shifted, divide(multiply(z, subtract(p, c.i115)), c.i115));
    return add(shifted, divide(multiply(z, subtract(c.i115, p)), c.i115));
}

// (scale × (65 − z)) / 65 + offset.
Datum shrink(const Datum& scale, const Datum& z, const Datum& offset) {
    const GameConstants& c = game().constants;
    // The offset is the size left at z 65. With scale 24 and offset 8 the result runs from 32 at z
    // 0 to 8 at z 65.
    return add(divide(multiply(scale, subtract(c.sixtyFive, z)), c.sixtyFive), offset);
}

} // namespace

void moveStick() {
    engine::SpriteObject& paddle = sprite(kPaddle);
    // With the pen on the control bar the paddle keeps its last place, so reaching for a button
    // does not drag it along.
    if (engine::mouseV() <= kControlBarTop) {
        paddle.setIntProp(sym::kLocH, engine::mouseH());
        paddle.setIntProp(sym::kLocV, engine::mouseV());
    }
    // The limits are applied to the sprite itself, since the return test reads the paddle's place
    // from there. It takes off 5, so the paddle's centre covers field x 33 to 197 and y 26 to 204.
    if (paddle.locH < 38) paddle.setIntProp(sym::kLocH, 38);
    if (paddle.locV < 31) paddle.setIntProp(sym::kLocV, 31);
    if (paddle.locH > 202) paddle.setIntProp(sym::kLocH, 202);
    if (paddle.locV > 209) paddle.setIntProp(sym::kLocV, 209);
    const int32_t h = paddle.locH;
    const int32_t v = paddle.locV;
    engine::SpriteObject& rim = sprite(kPaddleRim);
    // The rim sits 7/120 of the way toward the centre at 120, which gives the paddle depth. At h
    // 38 the shift is 82 × 7 / 120, cut to 4, so the rim is at 42; at h 202 it is at 198.
    rim.setIntProp(sym::kLocH, h + ((120 - h) * 7) / 120);
    rim.setIntProp(sym::kLocV, v + ((120 - v) * 7) / 120);
}

namespace {

// One axis against its two walls: a ball at or beyond a wall is put back
// inside, its step reversed, and it lights up with the wall's sound on
// `channel`.
void bounce(Datum& position, Datum& step, int32_t channel) {
    const GameConstants& c = game().constants;
    for (const bool far : {true, false}) {
        if (far ? !atLeast(position, 220) : !atMost(position, 10)) continue;
        // 219 and 11 lie just inside the limits 220 and 10. A ball left on the limit with a step
        // of 0 would count as a new hit on each frame.
        position = far ? c.i219 : c.eleven;
        step = multiply(step, c.minusOne);
        playEffect(channel, c.wallSound);
        showMember(kBall, c.redBall);
    }
}

} // namespace

void board() {
    // Must run before makeBall, which draws the corrected position. Each axis has its own sound
    // channel, so a ball in a corner starts both sounds.
    GameVariables& v = game().vars;
    bounce(v.ballx, v.balldx, 4);
    bounce(v.bally, v.balldy, 5);
}

void makeBall() {
    const GameVariables& v = game().vars;
    const GameConstants& c = game().constants;
    // makeShadow reads the ball's place back from this sprite, so this handler has to run first in
    // a frame.
    engine::SpriteObject& ball = sprite(kBall);
    ball.setProp(sym::kLocH, perspective(v.ballx, v.ballz));
    ball.setProp(sym::kLocV, perspective(v.bally, v.ballz));
    ball.setProp(sym::kWidth, shrink(c.twentyFour, v.ballz, c.eight));
    ball.setProp(sym::kHeight, shrink(c.twentyFour, v.ballz, c.eight));
}

void makeShadow() {
    const GameVariables& v = game().vars;
    const GameConstants& c = game().constants;
    const Datum& z = v.ballz;
    const Datum ballH = sprite(kBall).getProp(sym::kLocH);
    const Datum ballV = sprite(kBall).getProp(sym::kLocV);
    engine::SpriteObject& right = sprite(kRightShadow);
    engine::SpriteObject& left = sprite(kLeftShadow);
    engine::SpriteObject& lower = sprite(kLowerShadow);
    engine::SpriteObject& upper = sprite(kUpperShadow);
    // These are the edges of the box as perspective would place them: field 230 gives 235 − z and
    // field 0 gives 5 + z. The right shadow therefore slides from 235 at z 0 to 170 at z 65, and
    // the left one from 5 to 70.
    right.setProp(sym::kLocH, subtract(c.i235, z));
    right.setProp(sym::kLocV, ballV);
    left.setProp(sym::kLocH, add(c.five, z));
    left.setProp(sym::kLocV, ballV);
    lower.setProp(sym::kLocH, ballH);
    lower.setProp(sym::kLocV, subtract(c.i235, z));
    upper.setProp(sym::kLocH, ballH);
    upper.setProp(sym::kLocV, add(c.five, z));
    // A shadow grows stronger as the ball nears its wall, and the blends of an opposite pair share
    // 40. At x 115 both are 20; at x 219 the right one is about 38 and the left one about 2.
    right.setProp(sym::kBlend, divide(multiply(c.forty, v.ballx), c.i230));
    left.setProp(sym::kBlend, divide(multiply(c.forty, subtract(c.i230, v.ballx)), c.i230));
    lower.setProp(sym::kBlend, divide(multiply(c.forty, v.bally), c.i230));
    upper.setProp(sym::kBlend, divide(multiply(c.forty, subtract(c.i230, v.bally)), c.i230));
    // The side shadows shrink from 14 by 24 at z 0 to 2 by 6 at z 65. The lower and upper ones
    // swap width and height, as they lie flat.
    right.setProp(sym::kWidth, shrink(c.twelve, z, c.two));
    right.setProp(sym::kHeight, shrink(c.eighteen, z, c.six));
    left.setProp(sym::kWidth, right.getProp(sym::kWidth));
    left.setProp(sym::kHeight, right.getProp(sym::kHeight));
    lower.setProp(sym::kWidth, shrink(c.eighteen, z, c.six));
    lower.setProp(sym::kHeight, shrink(c.twelve, z, c.two));
    upper.setProp(sym::kWidth, lower.getProp(sym::kWidth));
    upper.setProp(sym::kHeight, lower.getProp(sym::kHeight));
}

void moveBg() {
    GameVariables& v = game().vars;
    // The picture moves only in calls that meet a tick count divisible by 3, so its drift is
    // slower than the frame rate.
    if (engine::timer() % 3 != 0) return;
    engine::SpriteObject& space = sprite(kSpace);
    space.setIntProp(sym::kLocH, space.locH + v.bgstep);
    // The test for exact equality works because the step is one pixel; a larger step could jump
    // past 69 or 170 and never turn.
    if (space.locH == 170 || space.locH == 69) v.bgstep = -v.bgstep;
}

void comMove() {
    GameVariables& v = game().vars;
    engine::SpriteObject& paddle = sprite(kComputerPaddle);
    // This is perspective at the far wall, z 65, worked out as one factor: field 0 lands on 70 and
    // 115 on about 120. The sprite is set before the move below, so a step shows at the next call.
    paddle.setProp(sym::kLocH, Datum(v.comx * 0.434 + 70.0));
    paddle.setProp(sym::kLocV, Datum(v.comy * 0.434 + 70.0));

    // The paddle moves on an axis only when the ball is further off than the dead zone. Each step
    // is smaller than its dead zone, so the paddle cannot overshoot and swing back.
    int32_t deadZone = 0;
    int32_t step = 0;
    if (equals(v.level, 1)) {
        deadZone = 5;
        step = 4;
    } else if (equals(v.level, 2)) {
        deadZone = 10;
        step = 7;
    } else if (equals(v.level, 3)) {
        deadZone = 15;
        step = 10;
    } else {
        return;
    }
    // At level 1, with comx 115 and the ball at 121, the limit 120 is passed and comx becomes 119;
    // the next test, 121 below 114, then fails.
    if (greaterThan(v.ballx, v.comx + deadZone)) v.comx += step;
    if (lessThan(v.ballx, v.comx - deadZone)) v.comx -= step;
    if (greaterThan(v.bally, v.comy + deadZone)) v.comy += step;
    if (lessThan(v.bally, v.comy - deadZone)) v.comy -= step;
}

} // namespace kestrel::game::handlers
