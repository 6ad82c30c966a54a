// kmvtool: builds the game's media container and lists, checks, extracts and
// draws any container.
#include "platform/ProcessStart.h"
#include "tools/kmvtool/Commands.h"

#include <iostream>

// Rendering SVG text loads fontconfig's configuration, which the library keeps
// until the process ends; the leak checker of sanitized builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    // UTF-8 words, and output written as it is: lines end in "\n" alone.
    const std::vector<std::string> args = kestrel::platform::startProcess(argc, argv);
    // The game's media folder, as seen from the source tree's root.
    return kestrel::kmvtool::runCommand(args, std::cout, std::cerr, "media");
}
