/*
 * Multiplies the resident page count, the second number in /proc/self/statm, by the page size in
 * kB.
 */
#include "platform/ResidentMemory.h"

#include <unistd.h>

#include <cstdio>

namespace kestrel::platform {

int64_t residentKilobytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    long long pages = 0;
    long long resident = -1;
    const int read = std::fscanf(statm, "%lld %lld", &pages, &resident);
    std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (read != 2 || resident < 0 || pageSize <= 0) return -1;
    // With 4096-byte pages, 500 resident pages give 500 * 4 = 2000 kB.
    return resident * (pageSize / 1024);
}

} // namespace kestrel::platform
