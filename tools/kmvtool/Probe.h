#pragma once
// kmvtool probe: one picture or sound file loaded with the player's own
// readers, as a bitmap or sound member would load it. It runs as its own
// program (kmvtool-probe), since the player's Ogg decoder and the tool's Ogg
// encoder library export the same function names and cannot share a process.
#include <ostream>
#include <string>
#include <vector>

namespace kestrel::kmvtool {

// args: FILE. The kind of the file is told by its first bytes, not its name.
// Prints one line: "picture width=W height=H depth=D" after loading a BMP,
// JPEG, PNG or GIF picture, or "sound channels=C rate=R bits=B frames=F
// device-frames=N device-rate=R device-channels=C" for a RIFF WAVE or Ogg
// Vorbis sound (the source's format and sample frames, then its length in the
// device format). Exit code 0 when it loads, 1 with the reason when it does
// not, 2 for bad usage.
int runProbe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace kestrel::kmvtool
