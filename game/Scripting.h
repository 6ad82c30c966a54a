#pragma once
// What the game's handlers share: the movie as the game, sprites by channel,
// the timer, handler calls through the movie, and effects that play only
// while sound is on.
#include <cstdint>

#include "engine/RuntimeFunctions.h"
#include "engine/SpriteObject.h"
#include "game/GameMovie.h"
#include "game/GameSymbols.h"
#include "values/SymbolIds.h"

namespace kestrel::game {

namespace sym = values::sym;

// The game that plays; handlers run only inside it, so the movie is the game.
inline GameMovie& game() { return *static_cast<GameMovie*>(engine::theMovie); }

// The sprite in channel `n`.
inline engine::SpriteObject& sprite(int32_t n) { return game().spriteOf(n); }

// Starts the timer again from 0.
void resetTimer();

// Calls a movie handler with no arguments, through the movie.
inline void callHandler(int32_t handlerId) { engine::callMovie(handlerId, 0, nullptr); }

// Plays the sound member named `name` on `channel` when sound is on.
void playEffect(int32_t channel, const Datum& name);

// Sets a sprite's member to the member a name or number gives.
void showMember(int32_t channel, const Datum& nameOrNumber);

// A value compared with a native integer, as value comparison does.
bool lessThan(const Datum& a, int32_t b);
bool greaterThan(const Datum& a, int32_t b);
bool equals(const Datum& a, int32_t b);
bool atLeast(const Datum& a, int32_t b);
bool atMost(const Datum& a, int32_t b);

} // namespace kestrel::game
