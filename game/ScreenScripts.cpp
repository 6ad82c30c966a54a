// The frame scripts and behaviours of the screens: loading, title, options,
// the control bar's buttons and the end of a match.
#include "game/GameScripts.h"
#include "game/Handlers.h"
#include "game/Scripting.h"

namespace kestrel::game {

namespace {

constexpr int32_t kQuitButton = 30;
constexpr int32_t kStartButton = 31;
constexpr int32_t kSoundButton = 33;
constexpr int32_t kSoundOffMark = 32;
constexpr int32_t kLoadingBar = 7;
constexpr int32_t kLoadingTicks = 180;

// Going to the current frame again keeps playback there; without it the movie would run on to the
// next frame.
void holdFrame() { engine::goToFrame(game().currentFrame); }

// START on the title and the options, NEW GAME from the serve on.
void startButton() {
    // The frame number decides what the button does: 31 to 40 opens the options, 54 starts a
    // match, and 55 or above returns to frame 5. On other frames a click does nothing.
    GameMovie& g = game();
    if (g.currentFrame >= 55) engine::goToFrame(5);
    if (g.currentFrame > 30 && g.currentFrame <= 40) engine::go(g.constants.menu);
    if (g.currentFrame == 54) {
        callHandler(kPrepareForPlay);
        engine::go(g.constants.ready);
    }
}

void soundButton() {
    GameVariables& v = game().vars;
    const GameConstants& c = game().constants;
    // Any value other than 1 counts as off. The mark is visible while sound is off, the same rule
    // startMovie applies to the saved setting.
    const bool wasOn = equals(v.soundon, 1);
    v.soundon = wasOn ? c.zero : c.one;
    sprite(kSoundOffMark).setIntProp(sym::kVisible, wasOn ? 1 : 0);
}

} // namespace

void LoadingFrameScript::run(int32_t) {
    // The bar grows by one pixel every two ticks, up to 89. From tick 180 on the frame is no
    // longer held, and playback moves on by itself.
    if (engine::timer() < kLoadingTicks) {
        sprite(kLoadingBar).setIntProp(sym::kWidth, engine::timer() / 2);
        holdFrame();
    }
}

void TitleLoopScript::run(int32_t) { engine::go(game().constants.title); }

void MenuFrameScript::run(int32_t handlerId) {
    if (handlerId == sym::kBeginSprite) {
        callHandler(kShowTotalScore);
    } else {
        holdFrame();
    }
}

void OverFrameScript::run(int32_t handlerId) {
    // The match is counted at beginSprite only. The exitFrame event comes again each time the held
    // frame replays, and counting there would add to the total over and over.
    if (handlerId != sym::kBeginSprite) return holdFrame();
    GameVariables& v = game().vars;
    const GameConstants& c = game().constants;
    // checkMatch comes here only when one side has reached winpoints, so if it is not the computer
    // it is the player.
    if (Datum(v.comscore) == v.winpoints) {
        showMember(28, c.lose);
        v.comtotal = values::add(v.comtotal, c.one);
        playEffect(6, c.lostSound);
    } else {
        v.playertotal = values::add(v.playertotal, c.one);
        playEffect(6, c.winSound);
    }
    // Runs after the addition so that the new total is shown; it also caps a total of 1000 back to
    // 999.
    callHandler(kShowTotalScore);
}

void ButtonBehaviour::run(int32_t handlerId) {
    engine::SpriteObject& own = sprite(spriteNum());
    switch (handlerId) {
    case sym::kBeginSprite:
    case sym::kMouseLeave:
        // The button's own picture is invisible at rest and appears only while pressed. Leaving it
        // with the pen down clears the highlight without running the action.
        own.setIntProp(sym::kBlend, 0);
        return;
    case sym::kMouseDown:
        own.setIntProp(sym::kBlend, 100);
        playEffect(5, game().constants.clickSound);
        return;
    case sym::kMouseUp:
        switch (spriteNum()) {
        case kQuitButton:
            engine::quit();
            break;
        case kStartButton:
            startButton();
            break;
        case kSoundButton:
            soundButton();
            break;
        default:
            break;
        }
        sprite(spriteNum()).setIntProp(sym::kBlend, 0);
        return;
    default:
        return;
    }
}

void OptionBehaviour::run(int32_t handlerId) {
    if (handlerId == sym::kMouseDown) {
        GameVariables& v = game().vars;
        const GameConstants& c = game().constants;
        playEffect(5, c.optionSound);
        // The channels match those in changeOptionScreen: 18 to 20 set the level, 21 and 22 the
        // playfield, 23 to 25 the winning points. A change to one needs the same change in the
        // other.
        switch (spriteNum()) {
        case 18:
            v.level = c.one;
            break;
        case 19:
            v.level = c.two;
            break;
        case 20:
            v.level = c.three;
            break;
        case 21:
            v.scenemember = c.scene1;
            break;
        case 22:
            v.scenemember = c.scene2;
            break;
        case 23:
            v.winpoints = c.three;
            break;
        case 24:
            v.winpoints = c.six;
            break;
        case 25:
            v.winpoints = c.nine;
            break;
        default:
            break;
        }
    }
    // Also runs at beginSprite, so the current choices show on entry. All eight pictures are
    // redrawn, which clears the option chosen before.
    callHandler(kChangeOptionScreen);
}

void OkButtonBehaviour::run(int32_t handlerId) {
    engine::SpriteObject& own = sprite(spriteNum());
    switch (handlerId) {
    case sym::kMouseDown:
        // Unlike ButtonBehaviour, this button is fully visible at rest and dims to 80 while
        // pressed.
        own.setIntProp(sym::kBlend, 80);
        playEffect(5, game().constants.clickSound);
        return;
    case sym::kMouseLeave:
        own.setIntProp(sym::kBlend, 100);
        return;
    case sym::kMouseUp:
        own.setIntProp(sym::kBlend, 100);
        // The match must be reset before the serve begins, because the ready frame places the ball
        // by server, comx and comy.
        callHandler(kPrepareForPlay);
        engine::go(game().constants.ready);
        return;
    default:
        return;
    }
}

} // namespace kestrel::game
