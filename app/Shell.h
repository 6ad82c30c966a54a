#pragma once
// The program's run: start, message loop and exit, for the desktop window or
// headless.
//
// Start, in order: the zero and one values; one running copy per user and
// display (a second start that the first answers raises it and ends); the window with its
// display and the hardware buttons' key list; the audio device at 22050 Hz
// stereo; the platform object with the clock; the check that the display has
// 16 or 32 bits; the movie, made by the factory and opened; the window shown.
// The loop delivers every waiting message, then runs the movie's tick and
// sleeps until input arrives or something is due: the next tick that acts,
// the built-in player's next move, a memory report or the end of the run, at
// most 100 ms (headless, the virtual clock moves on by the rounds that would
// have passed; 100 ms without a tick while the application is in the
// background), until the window has closed. Exit, in order: the movie, the
// platform object, the audio device, the zero and one values.
#include <cstdint>

#include "app/MovieView.h"
#include "app/Options.h"
#include "platform/Window.h"

namespace kestrel::app {

// Runs the program with `options`, playing the movie `factory` makes.
// Returns the exit code: 0 after a normal close (and when another copy
// already runs or no window can be opened), 2 for input that cannot be used
// (an input script, an output file), 1 when the factory makes no movie or an
// output (a recording, a trace, a picture) could not be written whole.
int runShell(const Options& options, const MovieFactory& factory);

#ifdef __EMSCRIPTEN__
// The same run in a page, whose thread belongs to the browser: the browser
// calls each round of the loop when its wait is over, and this returns after
// the start. `ended` is told the exit code once the window has closed (or the
// run ends before its loop).
void runShellInPage(const Options& options, const MovieFactory& factory, void (*ended)(int exitCode));
#endif

// Whether the tick that just ran stepped a frame, from the movie's timing
// fields: a step sets lastFrameTime to the tick's time. `lastFrameTimeBefore`
// is lastFrameTime as it was before the tick.
bool tickStepped(const engine::Movie& movie, int32_t lastFrameTimeBefore);

// The screen of the running shell's window; null when no run is going on.
const platform::FrameBuffer* currentScreen();

// Has the running movie write what it writes when it stops, without stopping
// it (a page that may be closed without a word); false when no movie runs or
// it has nothing to write yet.
bool saveRunningMovieSettings();

// Presses the running shell's quit button: the movie stops as by the user's
// quit, at the loop's next round.
void pressQuitButton();

// The window title: the program file's name without folder and extension.
std::string programTitle();

} // namespace kestrel::app
