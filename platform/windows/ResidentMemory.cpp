#include "platform/ResidentMemory.h"

#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

namespace kestrel::platform {

int64_t residentKilobytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    // The working set: the process's pages that are in memory now.
    return static_cast<int64_t>(counters.WorkingSetSize / 1024);
}

} // namespace kestrel::platform
