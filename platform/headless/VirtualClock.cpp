/*
 * Steps the virtual clock at each reading, so a hundred readings add one millisecond.
 */
#include "platform/headless/VirtualClock.h"

namespace kestrel::platform {

int32_t VirtualClock::nowMs() {
    const int32_t ms = peekMs();
    timeUs_ += kReadingStepUs;
    return ms;
}

} // namespace kestrel::platform
