#pragma once
// One bit per event: a script class's handler mask and the frame-event dispatch
// use them.
#include <cstdint>

namespace kestrel::engine {

enum EventBit : uint32_t {
    kBeginSpriteBit = 1,
    kEndSpriteBit = 2,
    kEnterFrameBit = 4,
    kExitFrameBit = 8,
    kPrepareFrameBit = 16,
    kMouseDownBit = 32,
    kMouseUpBit = 64,
    kMouseUpOutsideBit = 128,
    kMouseEnterBit = 256,
    kMouseLeaveBit = 512,
    kMouseWithinBit = 1024,
    kKeyDownBit = 2048,
    kKeyUpBit = 4096,
    kIdleBit = 8192,
};

} // namespace kestrel::engine
