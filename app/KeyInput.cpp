/*
 * Turns a key going down into the code the movie gets, with 0 for no event. The arrows are turned
 * first, then the table proposes a code and the button tests may replace it. A key that still
 * gives 0 goes into a memory of two keys, from which the alias of 0xC1 is learned.
 */
#include "app/KeyInput.h"

#include "app/KeyCodeTable.h"

namespace kestrel::app {

namespace {

constexpr uint32_t kLeft = 0x25;
constexpr uint32_t kUp = 0x26;
constexpr uint32_t kRight = 0x27;
constexpr uint32_t kDown = 0x28;
constexpr uint32_t kButton1 = 0xC1;
constexpr uint32_t kButton5 = 0xC5;

} // namespace

KeyList defaultKeyList() { return KeyList{kUp, kDown, kLeft, kRight, 0xC1, 0xC2, 0xC3, 0xC4}; }

// The two turns undo each other: at 90 left becomes up, at -90 up becomes left.
uint32_t KeyInput::turnArrow(uint32_t vk, int32_t orientation) {
    if (orientation == 90) {
        switch (vk) {
        case kLeft:
            return kUp;
        case kUp:
            return kRight;
        case kRight:
            return kDown;
        case kDown:
            return kLeft;
        default:
            return vk;
        }
    }
    if (orientation == -90) {
        switch (vk) {
        case kLeft:
            return kDown;
        case kUp:
            return kLeft;
        case kRight:
            return kUp;
        case kDown:
            return kRight;
        default:
            return vk;
        }
    }
    return vk;
}

uint8_t KeyInput::keyDown(uint32_t vk, int32_t orientation) {
    if (vk >= 256) return 0;
    vk = turnArrow(vk, orientation);

    uint8_t code = keyCodeOfVirtualKey(vk);
    // The start key keeps the table's code; the default 0xC4 has none, so it gives 0 and is
    // remembered.
    if (vk != keys_.start) {
        if (vk == keys_.a) {
            code = 0xC3;
        } else if (vk == keys_.b) {
            code = 0xC4;
        } else if (vk == keys_.c) {
            code = 0xC2;
        } else if (vk == kButton1) {
            code = 0xC1;
            // After two keys without a code the earlier one becomes the alias, and once nonzero it
            // stays.
            if (alias_ == 0) alias_ = older_;
        } else if (vk == kButton5) {
            code = 0xC5;
        } else if (alias_ != 0 && vk == alias_) {
            code = 0xC1;
        }
    }
    if (code == 0) {
        older_ = newer_;
        newer_ = vk;
    }
    return code;
}

uint8_t KeyInput::characterCode(uint32_t c, bool extended) {
    if (c == 13 && extended) return 0x4C;
    return keyCodeOfCharacter(c);
}

} // namespace kestrel::app
