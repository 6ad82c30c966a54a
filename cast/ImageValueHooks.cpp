/*
 * Hands out one shared set of hooks, built on first call.
 */
#include "cast/ImageValueHooks.h"

namespace kestrel::cast {

ImageValueHooks& imageValueHooks() {
    static ImageValueHooks hooks;
    return hooks;
}

} // namespace kestrel::cast
