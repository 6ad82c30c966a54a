/*
 * Keeps a call counter and a failure rule for each site; the inline check in the header reaches
 * this code only while faultsArmed is set.
 */
#include "platform/FaultInjection.h"

#include <array>
#include <cstddef>

namespace kestrel::platform {

namespace {

struct SiteState {
    bool armed = false;
    int64_t failAt = 0; // 0: never
    FaultMode mode = FaultMode::Once;
    int64_t calls = 0;
    int64_t failures = 0;
};

std::array<SiteState, kFaultSiteCount> sites;

SiteState& stateOf(FaultSite site) { return sites[static_cast<std::size_t>(site)]; }

} // namespace

namespace detail {

bool faultsArmed = false;

bool countFaultSiteCall(FaultSite site) {
    SiteState& state = stateOf(site);
    // faultsArmed covers all sites together, so a site that was not armed itself is left uncounted
    // here.
    if (!state.armed) return false;
    ++state.calls;
    if (state.failAt == 0 || state.calls < state.failAt) return false;
    // With failAt = 3, calls 1 and 2 pass and call 3 fails; call 4 passes under Once and fails
    // under FromThenOn.
    if (state.calls > state.failAt && state.mode == FaultMode::Once) return false;
    ++state.failures;
    return true;
}

} // namespace detail

void failNthCall(FaultSite site, int64_t n, FaultMode mode) {
    SiteState& state = stateOf(site);
    // Arming again restarts both counts; a negative n only counts, like 0.
    state = SiteState{true, n < 0 ? 0 : n, mode, 0, 0};
    detail::faultsArmed = true;
}

void clearFaults() {
    sites = {};
    detail::faultsArmed = false;
}

int64_t faultSiteCalls(FaultSite site) { return stateOf(site).calls; }

int64_t injectedFailures(FaultSite site) { return stateOf(site).failures; }

} // namespace kestrel::platform
