// kmvtool: builds the game's media container and lists, checks, extracts and
// draws any container.
#include "tools/kmvtool/Commands.h"

#include <iostream>

// Rendering SVG text loads fontconfig's configuration, which the library keeps
// until the process ends; the leak checker of sanitized builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The game's media folder, as seen from the source tree's root.
    return kestrel::kmvtool::runCommand(args, std::cout, std::cerr, "media");
}
