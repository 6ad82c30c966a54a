// The serve (frame "ready") and the rally (frame "go"): the ball in flight,
// returns, misses with their explosion, and the end of a point.
#include "game/GameScripts.h"
#include "game/RallyChannels.h"
#include "game/Scripting.h"
#include "platform/PlatformObject.h"

namespace kestrel::game {

namespace {

using values::add;
using values::multiply;
using values::subtract;
using namespace rally;

// A ball at a paddle is returned when it is this close to the paddle's centre.
constexpr int32_t kReachAcross = 40;
constexpr int32_t kReachUp = 30;

// The eight pictures of an explosion of size n, 10 ticks apart; only the
// player's paddle moves meanwhile.
void explode(int32_t size) {
    const GameConstants& c = game().constants;
    playEffect(3, c.bombSound);
    resetTimer();
    engine::SpriteObject& ball = sprite(kBall);
    ball.setIntProp(sym::kWidth, size);
    ball.setIntProp(sym::kHeight, size);
    ball.setIntProp(sym::kInk, 7);
    for (int32_t i = 1; i <= 8; ++i) {
        showMember(kBall, engine::concatValues(c.explosionPrefix, c.digits[static_cast<size_t>(i)]));
        engine::updateStage();
        // The wait polls the timer; a moment passes between polls, so the
        // program does not spin a core for the 80 ticks.
        while (engine::timer() < 10 * i) {
            callHandler(kMoveStick);
            platform::thePlatform->waitBriefly();
        }
    }
}

// The ball, gone after an explosion, waits unseen for the next serve.
void resetBall() {
    resetTimer();
    engine::SpriteObject& ball = sprite(kBall);
    ball.setIntProp(sym::kWidth, 1);
    ball.setIntProp(sym::kHeight, 1);
    ball.setIntProp(sym::kInk, 0);
    showMember(kBall, game().constants.ball);
}

// The next serve, or the end of the match.
void checkMatch() {
    const GameVariables& v = game().vars;
    const GameConstants& c = game().constants;
    const bool over = Datum(v.playerscore) == v.winpoints || Datum(v.comscore) == v.winpoints;
    engine::go(over ? c.over : c.ready);
}

// The sideways push of a return: away from the paddle's centre.
void pushAway(Datum& step, int32_t paddleCentre, const Datum& position) {
    const GameConstants& c = game().constants;
    step = Datum(paddleCentre) > position ? subtract(step, c.two) : add(step, c.two);
}

bool within(const Datum& distance, int32_t reach) { return lessThan(engine::abs(distance), reach); }

// The ball at the player's opening.
void atPlayer() {
    GameMovie& g = game();
    GameVariables& v = g.vars;
    const GameConstants& c = g.constants;
    const int32_t paddleX = sprite(kPaddle).locH - 5;
    const int32_t paddleY = sprite(kPaddle).locV - 5;
    if (within(subtract(Datum(paddleX), v.ballx), kReachAcross) &&
        within(subtract(Datum(paddleY), v.bally), kReachUp)) {
        v.balldz = multiply(subtract(v.balldz, c.pointTwo), c.minusOne);
        playEffect(3, c.hitSound);
        showMember(kPaddle, c.litPaddle);
        pushAway(v.balldx, paddleX, v.ballx);
        pushAway(v.balldy, paddleY, v.bally);
        return;
    }
    explode(170);
    ++v.comscore;
    callHandler(kShowScore);
    v.server = 1;
    resetBall();
    checkMatch();
}

// The ball at the far wall.
void atComputer() {
    GameMovie& g = game();
    GameVariables& v = g.vars;
    const GameConstants& c = g.constants;
    if (within(subtract(Datum(v.comx), v.ballx), kReachAcross) && within(subtract(Datum(v.comy), v.bally), kReachUp)) {
        v.balldz = multiply(add(v.balldz, c.pointTwo), c.minusOne);
        playEffect(3, c.hitSound);
        showMember(kBall, c.redBall);
        pushAway(v.balldx, v.comx, v.ballx);
        pushAway(v.balldy, v.comy, v.bally);
        return;
    }
    explode(75);
    ++v.playerscore;
    callHandler(kShowScore);
    v.server = 2;
    resetBall();
    v.comx = 115;
    v.comy = 115;
    checkMatch();
}

} // namespace

void ReadyFrameScript::run(int32_t handlerId) {
    GameMovie& g = game();
    GameVariables& v = g.vars;
    const GameConstants& c = g.constants;
    if (handlerId == sym::kBeginSprite) {
        showMember(kScene, v.scenemember);
        sprite(kPaddle).setProp(sym::kLoc, c.centre);
        playEffect(2, c.startSound);
        return;
    }

    // The computer's paddle fidgets while it waits.
    if (v.comx >= 31 && v.comx < 200 && v.comy >= 31 && v.comy < 200) {
        v.comx = v.comx - engine::random(11) + 6;
        v.comy = v.comy - engine::random(11) + 6;
    }
    callHandler(kMoveStick);
    callHandler(kComMove);
    // The ball sits on the serving paddle.
    if (v.server == 1) {
        v.ballx = Datum(sprite(kPaddle).locH - 5);
        v.bally = Datum(sprite(kPaddle).locV - 5);
        v.ballz = c.one;
        v.balldz = c.onePointFour;
    } else if (v.server == 2) {
        v.ballx = Datum(v.comx);
        v.bally = Datum(v.comy);
        v.ballz = c.sixtyFour;
        v.balldz = c.minusOnePointFour;
    }
    callHandler(kMakeBall);
    callHandler(kMakeShadow);
    callHandler(kMoveBg);

    engine::SpriteObject& sign = sprite(kReadySign);
    if (sign.locH < 300) {
        sign.setIntProp(sym::kLocH, sign.locH + 4);
        engine::goToFrame(g.currentFrame);
    } else {
        v.balldx = c.zero;
        v.balldy = c.zero;
        playEffect(2, c.serveSound);
        engine::go(c.go);
    }
}

void GoFrameScript::run(int32_t) {
    GameMovie& g = game();
    GameVariables& v = g.vars;
    const GameConstants& c = g.constants;
    // A lit ball or paddle shows for one frame.
    const Datum ball = engine::member(c.ball);
    if (sprite(kBall).getProp(sym::kMember) != ball) sprite(kBall).setProp(sym::kMember, ball);
    const Datum paddle = engine::member(c.paddle);
    if (sprite(kPaddle).getProp(sym::kMember) != paddle) sprite(kPaddle).setProp(sym::kMember, paddle);

    v.ballx = add(v.ballx, v.balldx);
    v.bally = add(v.bally, v.balldy);
    v.ballz = add(v.ballz, v.balldz);
    for (const int32_t handler : {kBoard, kMoveStick, kComMove, kMakeBall, kMakeShadow, kMoveBg})
        callHandler(handler);

    if (atMost(v.ballz, 0)) atPlayer();
    if (atLeast(v.ballz, 65)) atComputer();
    engine::goToFrame(g.currentFrame);
}

} // namespace kestrel::game
