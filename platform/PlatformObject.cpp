/*
 * Holds the single definition of the pointer that the header declares extern.
 */
#include "platform/PlatformObject.h"

namespace kestrel::platform {

PlatformObject* thePlatform = nullptr;

} // namespace kestrel::platform
