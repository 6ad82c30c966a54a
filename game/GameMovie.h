#pragma once
// The game as a movie: its definition (settings, cast, score, labels, handler
// names, constants) made by open(), its script objects and behaviours, and
// its state.
#include <cstdint>
#include <vector>

#include "engine/Movie.h"
#include "game/GameState.h"

namespace kestrel::game {

class GameMovie : public engine::Movie {
  public:
    GameMovie() = default;
    ~GameMovie() override;

    // Builds the movie, then opens it as every movie opens. Always true: a
    // container that is refused ends the program through its own message.
    bool open() override;
    // A list with a new instance of the span's behaviour for the sprite, or
    // void for a span without one.
    Datum spanBehaviours(int32_t spanNumber, int32_t spriteNumber) override;
    // A new script object for the game's script members (castLib 1, members
    // 1 to 9 and 11); the integer 0 for anything else.
    Datum newScriptObject(int32_t memberNumber, int32_t castLib) override;

    GameVariables vars;
    GameConstants constants;

  private:
    void addMembers();
    void addScore();

    // The spans' streams, which the spans point into.
    std::vector<std::vector<int32_t>> streams_;
};

// The movie that plays, as the game; null when no game movie exists.
GameMovie* theGame();

} // namespace kestrel::game
