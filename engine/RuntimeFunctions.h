#pragma once
// The runtime functions compiled scripts call directly with native arguments.
// All act on `theMovie`; without a movie they do nothing and give void, 0 or
// the spare result named below.
#include <cstdint>

#include "values/Datum.h"

namespace kestrel::engine {

using values::Datum;

class SpriteObject;

// `go` with a frame number, and with any value (number, label, #next,
// #previous, #loop; anything else does nothing).
void goToFrame(int32_t frame);
void go(const Datum& target);
// The frame of a label by name, or counted from the current frame; 0 for
// other values.
int32_t marker(const Datum& value);
// A new sprite reference: a number names its channel, a string channel 1, a
// member the channel numbered as the member; a sprite reference is itself;
// anything else gives void.
Datum sprite(const Datum& value);
// The sprite object a reference (or a channel number) names; the shared spare
// object for anything else. Null only without a movie.
SpriteObject* spriteOf(const Datum& value);
// `member x` and `member x of castLib c`.
Datum member(const Datum& value);
Datum member(const Datum& value, const Datum& castLib);
// The pen in stage coordinates.
int32_t mouseH();
int32_t mouseV();
// Enters the current frame again.
void updateStage();
void quit();
// n >= 1: 1..n; n <= 0: the generator's next number as it is (0..32767).
int32_t random(int32_t n);
// An integer or float's absolute value; void for anything else.
Datum abs(const Datum& value);
// An integer point, or a float point when either value is a float.
Datum point(const Datum& h, const Datum& v);
// A string itself, a symbol's name, or the string form of anything else.
Datum string(const Datum& value);
// The symbol of a string's name (registering a new name with the next free
// id), a symbol itself, void for anything else.
Datum symbol(const Datum& value);
// The string form of `a` (a itself when a string) with `b` appended.
Datum concatValues(const Datum& a, const Datum& b);
// Text read back into a value, with the movie's property-list kind.
Datum value(const Datum& text);
// Plays a sound member on an audio channel; the integer 0 stops the channel.
// Always the zero value.
Datum playSound(int32_t channel, const Datum& sound);
// The clock in milliseconds.
int32_t clock();
// The movie timer in ticks: ticks now less the timer's base.
int32_t timer();
// The movie's callv: a game handler id runs the movie script's handler.
Datum callMovie(int32_t methodId, int argc, Datum* const* args);

} // namespace kestrel::engine
