#pragma once
// How much of the process's memory is resident, for the memory reports of
// long runs (the shell's --memory-every).
#include <cstdint>

namespace kestrel::platform {

// The resident set size in kB, read from /proc/self/statm; -1 when it cannot be read.
int64_t residentKilobytes();

} // namespace kestrel::platform
