#include "game/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "game/GameMovie.h"
#include "values/SymbolIds.h"

namespace kestrel::game {

namespace {

constexpr int32_t kStartX = 54; // START and NEW GAME share the place
constexpr int32_t kStartY = 298;
constexpr int32_t kOkX = 183;
constexpr int32_t kOkY = 217;

// How long a person looks at a screen before pressing its button, and holds it.
constexpr int64_t kTitleDelayMs = 800;
constexpr int64_t kOptionsDelayMs = 1200;
constexpr int64_t kOverDelayMs = 3000;
constexpr int64_t kHoldMs = 110;

// The hand: a move every 20 ms, at most this many pixels each (350 px/s),
// and a reaction time before it takes up a new aim.
constexpr int64_t kMoveEveryMs = 20;
constexpr double kHandStep = 7.0;
constexpr int64_t kReactionMs = 180;

// Field units: the box's walls, and the paddle's offset from the stage.
constexpr double kWallLow = 11;
constexpr double kWallHigh = 219;

double number(const values::Datum& value) {
    const int32_t type = value.typeCode();
    return type == values::sym::kInteger || type == values::sym::kFloat ? value.toFloat() : 0.0;
}

// Where a ball moving by `step` from `from` is after `frames` frames, between walls.
double alongWalls(double from, double step, double frames) {
    double p = from + step * frames;
    const double span = kWallHigh - kWallLow;
    for (int guard = 0; guard < 16 && (p < kWallLow || p > kWallHigh); ++guard)
        p = p < kWallLow ? 2 * kWallLow - p : 2 * kWallHigh - p;
    return std::clamp(p, kWallLow, kWallLow + span);
}

} // namespace

AutoPlayer::AutoPlayer(uint32_t seed) : random_(seed) {}

AutoPlayer::Screen AutoPlayer::screenOf(int32_t frame) {
    if (frame >= 31 && frame <= 40) return Screen::Title;
    if (frame == 54) return Screen::Options;
    if (frame == 55 || frame == 56) return Screen::Play;
    if (frame == 57) return Screen::Over;
    return Screen::Other;
}

double AutoPlayer::uniform(double low, double high) {
    // 53 bits from two of the generator's words, mapped by hand: the standard
    // library's distributions differ between libraries, the generator does not.
    const uint64_t upper = random_() >> 5;
    const uint64_t lower = random_() >> 6;
    const double unit = static_cast<double>((upper << 26) | lower) * 0x1.0p-53;
    return low + (high - low) * unit;
}

void AutoPlayer::queue(platform::MessageKind kind, int32_t x, int32_t y, int64_t at) {
    platform::WindowMessage m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    pending_.emplace_back(at, m);
}

void AutoPlayer::press(int32_t x, int32_t y, int64_t ms) {
    queue(platform::MessageKind::PenMove, x, y, ms);
    queue(platform::MessageKind::PenDown, x, y, ms);
    queue(platform::MessageKind::PenUp, x, y, ms + kHoldMs);
    penX_ = x;
    penY_ = y;
    pressed_ = true;
}

std::optional<platform::WindowMessage> AutoPlayer::next(const GameMovie& game, int64_t ms) {
    if (!pending_.empty()) {
        if (pending_.front().first > ms) return std::nullopt;
        const platform::WindowMessage m = pending_.front().second;
        pending_.pop_front();
        return m;
    }

    const Screen screen = screenOf(game.currentFrame);
    if (screen != screen_) {
        // Play covers the serve and the rally; a new point is not a new screen.
        screen_ = screen;
        screenSince_ = ms;
        pressed_ = false;
    }
    const int64_t onScreen = ms - screenSince_;
    switch (screen) {
    case Screen::Title:
        if (!pressed_ && onScreen >= kTitleDelayMs) press(kStartX, kStartY, ms);
        break;
    case Screen::Options:
        if (!pressed_ && onScreen >= kOptionsDelayMs) press(kOkX, kOkY, ms);
        break;
    case Screen::Over:
        if (!pressed_ && onScreen >= kOverDelayMs) press(kStartX, kStartY, ms);
        break;
    case Screen::Play:
        follow(game, ms);
        break;
    case Screen::Other:
        break;
    }
    if (pending_.empty() || pending_.front().first > ms) return std::nullopt;
    return next(game, ms);
}

std::optional<int64_t> AutoPlayer::nextDueMs(const GameMovie& game, int64_t ms) const {
    if (!pending_.empty()) return pending_.front().first;
    const Screen screen = screenOf(game.currentFrame);
    if (screen != screen_) return ms; // the new screen is noticed when it is asked
    switch (screen) {
    case Screen::Title:
        return pressed_ ? std::nullopt : std::optional<int64_t>(screenSince_ + kTitleDelayMs);
    case Screen::Options:
        return pressed_ ? std::nullopt : std::optional<int64_t>(screenSince_ + kOptionsDelayMs);
    case Screen::Over:
        return pressed_ ? std::nullopt : std::optional<int64_t>(screenSince_ + kOverDelayMs);
    case Screen::Play:
        return nextMoveAt_;
    case Screen::Other:
        break;
    }
    return std::nullopt;
}

void AutoPlayer::aimAt(const GameMovie& game, int64_t ms) {
    const GameVariables& v = game.vars;
    const double z = number(v.ballz);
    const double dz = number(v.balldz);
    const bool coming = dz < 0;
    if (coming != ballComing_) {
        ballComing_ = coming;
        aimAt_ = ms + kReactionMs + static_cast<int64_t>(uniform(0, 120));
        // A faster ball is harder to judge; now and then the hand slips.
        const double speed = std::abs(dz);
        const double spread = 12.0 + 20.0 * std::max(0.0, speed - 1.4);
        const double slip = uniform(0, 1) < 0.3 ? 50.0 : 0.0;
        aimErrorX_ = uniform(-spread, spread) + (uniform(0, 1) < 0.5 ? -slip : slip);
        aimErrorY_ = uniform(-spread * 0.7, spread * 0.7);
    }
    if (ms < aimAt_) return;
    double fieldX = 115;
    double fieldY = 115;
    if (coming && dz != 0.0) {
        const double frames = z / -dz;
        fieldX = alongWalls(number(v.ballx), number(v.balldx), frames) + aimErrorX_;
        fieldY = alongWalls(number(v.bally), number(v.balldy), frames) + aimErrorY_;
    } else {
        // While the ball flies away the hand drifts back toward the middle.
        fieldX = (number(v.ballx) + 115) / 2;
        fieldY = (number(v.bally) + 115) / 2;
    }
    // The paddle's place in field units is its stage place less 5.
    aimX_ = std::clamp(fieldX + 5, 38.0, 202.0);
    aimY_ = std::clamp(fieldY + 5, 31.0, 209.0);
}

void AutoPlayer::follow(const GameMovie& game, int64_t ms) {
    if (ms < nextMoveAt_) return;
    nextMoveAt_ = ms + kMoveEveryMs;
    if (game.currentFrame == 55) {
        // Waiting for the serve: rest near the middle.
        ballComing_ = false;
        aimX_ = 120;
        aimY_ = 120;
    } else {
        aimAt(game, ms);
    }
    const double dx = aimX_ - penX_;
    const double dy = aimY_ - penY_;
    const double distance = std::sqrt(dx * dx + dy * dy); // sqrt rounds alike everywhere; hypot does not
    if (distance < 0.5) return;
    const double step = std::min(distance, kHandStep);
    penX_ += dx / distance * step;
    penY_ += dy / distance * step;
    queue(platform::MessageKind::PenMove, static_cast<int32_t>(std::lround(penX_)),
          static_cast<int32_t>(std::lround(penY_)), ms);
}

} // namespace kestrel::game
