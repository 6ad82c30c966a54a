#include "platform/Clock.h"

#include <chrono>

namespace kestrel::platform {

int32_t SteadyClock::nowMs() {
    // steady_clock counts from boot, like the device's tick counter; the
    // reading is cut to 32 bits so that it wraps the same way.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

} // namespace kestrel::platform
