/*
 * Keeps the one registered host in a file-local pointer and routes purge requests to that host's
 * member table. The pointer is borrowed, so the host must be replaced by null here before it is
 * destroyed.
 */
#include "cast/CastHost.h"

#include "cast/Member.h"
#include "cast/MemberTable.h"
#include "graphics/Image.h"
#include "sound/SoundDecoder.h"

namespace kestrel::cast {

namespace {

CastHost* registeredHost = nullptr;

// The count arrives unsigned, so anything above INT64_MAX is clamped; a bare cast would turn it
// negative.
void purgeForSound(uint64_t bytes) { purgeMembers(bytes > INT64_MAX ? INT64_MAX : static_cast<int64_t>(bytes)); }

} // namespace

CastHost* castHost() { return registeredHost; }

void setCastHost(CastHost* host) {
    registeredHost = host;
    if (host != nullptr) {
        graphics::setPurgeMembers([](int64_t bytes) { purgeMembers(bytes); });
        sound::setPurgeMembers(purgeForSound);
    } else {
        graphics::setPurgeMembers(nullptr);
        sound::setPurgeMembers(nullptr);
    }
}

void touchMember(Member& member) {
    if (registeredHost != nullptr) member.setLastUse(registeredHost->tickTime());
}

void purgeMembers(int64_t bytesWanted) {
    if (registeredHost != nullptr) registeredHost->memberTable().purgeMembers(bytesWanted);
}

} // namespace kestrel::cast
