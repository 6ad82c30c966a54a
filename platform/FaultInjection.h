#pragma once
// Faults on demand, for tests: the object pool's chunk allocation, the
// allocation of image pixels, the container's getMediaData(), a cast member
// made with new (std::nothrow), the start of the audio mixing thread and a
// write of a file the program keeps (replaceFile) can be made to fail at their
// n-th call, and each then takes the path a real failure takes (the pool
// calls outOfMemory(); an image, a media block or the member comes back
// empty; the audio output stays closed; the write fails as on a full disk).
//
// The switch is in every build, not only in test builds: the sites are off
// the per-frame paths (a pool chunk serves 100 objects, images and media
// blocks are made when members load, members and the mixing thread at start,
// files when the settings are saved), and while nothing is armed each costs
// one load of a flag and a branch that is always predicted. Main thread only,
// as the sites are.
#include <cstdint>

namespace kestrel::platform {

enum class FaultSite { PoolChunk, ImageCreation, MediaData, MemberCreation, ThreadCreation, FileWrite };
inline constexpr int kFaultSiteCount = static_cast<int>(FaultSite::FileWrite) + 1;

enum class FaultMode {
    Once,      // only the n-th call fails; later calls succeed
    FromThenOn // the n-th call and every later one fail
};

// Arms `site`: its calls are counted from now on and the n-th fails (1 is the
// next call). n = 0 counts calls without ever failing.
void failNthCall(FaultSite site, int64_t n, FaultMode mode = FaultMode::Once);
// Disarms every site and sets the counts back to 0.
void clearFaults();
// Calls counted at `site` since it was armed.
int64_t faultSiteCalls(FaultSite site);
// Failures injected at `site` since it was armed.
int64_t injectedFailures(FaultSite site);

namespace detail {
extern bool faultsArmed;
bool countFaultSiteCall(FaultSite site);
} // namespace detail

// Called by a site before it allocates: true when this call is to fail.
inline bool injectedFailure(FaultSite site) {
    if (!detail::faultsArmed) [[likely]]
        return false;
    return detail::countFaultSiteCall(site);
}

} // namespace kestrel::platform
