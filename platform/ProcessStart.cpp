#include "platform/ProcessStart.h"

namespace kestrel::platform {

// The arguments are the bytes the caller gave: UTF-8 on any current system.
std::vector<std::string> startProcess(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

} // namespace kestrel::platform
