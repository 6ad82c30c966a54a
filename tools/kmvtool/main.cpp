// kmvtool: builds the game's media container and lists, checks, extracts and
// draws any container.
#include "tools/kmvtool/Commands.h"

#include <iostream>

#ifndef KMVTOOL_MEDIA_DIR
#define KMVTOOL_MEDIA_DIR ""
#endif

// Rendering SVG text loads fontconfig's configuration, which the library keeps
// until the process ends; the leak checker of sanitized builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return kestrel::kmvtool::runCommand(args, std::cout, std::cerr, KMVTOOL_MEDIA_DIR);
}
