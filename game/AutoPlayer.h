#pragma once
// The built-in player of the demo mode. It presses START on the title and OK
// on the options, follows the ball with the stylus the way a decent human
// does (it reacts late, moves at a hand's speed, aims a little off and now
// and then misses), and presses NEW GAME when a match is over. Its choices
// come from its own seeded generator, so a headless run stays the same from
// run to run.
#include <cstdint>
#include <deque>
#include <optional>
#include <random>

#include "platform/WindowMessage.h"

namespace kestrel::game {

class GameMovie;

class AutoPlayer {
  public:
    explicit AutoPlayer(uint32_t seed = 0x4B455354u);

    // The pen message due at `ms` (milliseconds of the run), if any; call it
    // again until it gives nothing.
    std::optional<platform::WindowMessage> next(const GameMovie& game, int64_t ms);
    // The time (ms of the run) from which next() may give a message or change
    // its plans: `ms` or earlier when it should be asked now; nothing while it
    // only waits for the screen to change.
    std::optional<int64_t> nextDueMs(const GameMovie& game, int64_t ms) const;

  private:
    enum class Screen { Other, Title, Options, Play, Over };

    static Screen screenOf(int32_t frame);
    void press(int32_t x, int32_t y, int64_t ms);
    void follow(const GameMovie& game, int64_t ms);
    void aimAt(const GameMovie& game, int64_t ms);
    void queue(platform::MessageKind kind, int32_t x, int32_t y, int64_t at);
    double uniform(double low, double high);

    std::mt19937 random_;
    std::deque<std::pair<int64_t, platform::WindowMessage>> pending_;
    Screen screen_ = Screen::Other;
    int64_t screenSince_ = 0;
    bool pressed_ = false; // the button of this screen was pressed
    // The stylus, and where the hand is heading.
    double penX_ = 120;
    double penY_ = 120;
    double aimX_ = 120;
    double aimY_ = 120;
    int64_t nextMoveAt_ = 0;
    int64_t aimAt_ = 0;       // when the hand takes up a new aim
    bool ballComing_ = false; // the ball flies toward the player
    double aimErrorX_ = 0;
    double aimErrorY_ = 0;
};

} // namespace kestrel::game
