#pragma once
// The desktop keys the shells understand, with the virtual key the device's
// window receives for each and the characters it types on a US keyboard. The
// device's hardware buttons are on F1 to F5. Both the window (SDL key events)
// and the headless input script (key names) go through this table.
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrel::platform {

struct DesktopKey {
    std::string_view name; // as --help and input scripts write it
    uint8_t virtualKey;
    uint8_t plainChar;          // typed without Shift; 0: the key types nothing
    uint8_t shiftedChar;        // typed with Shift
    bool extended = false;      // its messages carry the extended-key flag
    std::string_view role = {}; // what the key stands for on the device, for --help
};

std::span<const DesktopKey> desktopKeys();

// The key called `name`; a single character also finds the key that types it
// (`shifted` tells whether Shift is needed). Null for an unknown name.
const DesktopKey* findDesktopKey(std::string_view name, bool* shifted = nullptr);

// The key with this virtual key and extended flag, or null.
const DesktopKey* findDesktopKeyByVirtualKey(uint8_t virtualKey, bool extended = false);

// The character the key types, or 0.
inline uint8_t typedChar(const DesktopKey& key, bool shift) { return shift ? key.shiftedChar : key.plainChar; }

} // namespace kestrel::platform
