#pragma once
// What a key going down means to the movie: the arrows turned with the
// stage, the hardware buttons of the key list, virtual key 0xC1 and the key
// learned as its alias, and the table of key codes. Keys that give no code
// are remembered (the last two), because a button may arrive as a sequence
// whose first key is then taken as an alias of 0xC1.
#include <cstdint>

namespace kestrel::app {

// The device's button assignment: the virtual key of each button.
struct KeyList {
    uint32_t up = 0;
    uint32_t down = 0;
    uint32_t left = 0;
    uint32_t right = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    uint32_t start = 0;
};

// The emulated handheld's buttons: the pad on the arrow keys, A, B, C and
// start on virtual keys 0xC1 to 0xC4 (F1 to F4 on the desktop).
KeyList defaultKeyList();

class KeyInput {
  public:
    explicit KeyInput(const KeyList& keys = defaultKeyList()) : keys_(keys) {}

    // The key code for virtual key `vk` going down with the stage in
    // `orientation`, or 0 when the key gives the movie no event.
    uint8_t keyDown(uint32_t vk, int32_t orientation);
    // The key code of a typed character; the keypad's Enter (13 with the
    // extended flag) has its own.
    static uint8_t characterCode(uint32_t c, bool extended);
    // The arrow a key stands for when the stage is turned by `orientation`.
    static uint32_t turnArrow(uint32_t vk, int32_t orientation);

    uint32_t buttonAlias() const { return alias_; }

  private:
    KeyList keys_;
    uint32_t newer_ = 0; // the last two keys that gave no event
    uint32_t older_ = 0;
    uint32_t alias_ = 0; // counts as virtual key 0xC1
};

} // namespace kestrel::app
