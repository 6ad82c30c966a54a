#pragma once
// One bit per event: a script class's handler mask and the frame-event dispatch
// use them.
#include <cstdint>

#include "values/SymbolIds.h"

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

// Every event bit at once: the mask of a sprite whose behaviour list scripts
// have read (they may change it behind the sprite's back).
inline constexpr uint32_t kAllEventBits = 0xFFFFFFFFu;

// The event symbol id of one bit; 0 for anything that is not a single event bit.
constexpr int32_t eventIdOfBit(uint32_t bit) {
    switch (bit) {
    case kBeginSpriteBit:
        return values::sym::kBeginSprite;
    case kEndSpriteBit:
        return values::sym::kEndSprite;
    case kEnterFrameBit:
        return values::sym::kEnterFrame;
    case kExitFrameBit:
        return values::sym::kExitFrame;
    case kPrepareFrameBit:
        return values::sym::kPrepareFrame;
    case kMouseDownBit:
        return values::sym::kMouseDown;
    case kMouseUpBit:
        return values::sym::kMouseUp;
    case kMouseUpOutsideBit:
        return values::sym::kMouseUpOutside;
    case kMouseEnterBit:
        return values::sym::kMouseEnter;
    case kMouseLeaveBit:
        return values::sym::kMouseLeave;
    case kMouseWithinBit:
        return values::sym::kMouseWithin;
    case kKeyDownBit:
        return values::sym::kKeyDown;
    case kKeyUpBit:
        return values::sym::kKeyUp;
    case kIdleBit:
        return values::sym::kIdle;
    default:
        return 0;
    }
}

} // namespace kestrel::engine
