#pragma once
// The start of the process: the standard streams made ready, and the command
// line's arguments (without the program's name) as UTF-8 text.
#include <string>
#include <vector>

namespace kestrel::platform {

// Call once, first thing in main.
std::vector<std::string> startProcess(int argc, char** argv);

} // namespace kestrel::platform
