/*
 * Holds one constant table of keys and searches it in order, by name or by virtual key. The name
 * search falls back to the character a key types with Shift, so a script can write a character in
 * place of a key name. Results point into the table and stay valid for the whole run.
 */
#include "platform/DesktopKeys.h"

namespace kestrel::platform {

namespace {

// name, virtual key, plain character, shifted character, extended, role
constexpr DesktopKey kKeys[] = {
    // The hardware buttons of the handheld.
    {"f1", 0xC1, 0, 0, false, "button A"},
    {"f2", 0xC2, 0, 0, false, "button B"},
    {"f3", 0xC3, 0, 0, false, "button C"},
    {"f4", 0xC4, 0, 0, false, "start button"},
    {"f5", 0xC5, 0, 0, false, "fifth button"},
    // The direction pad and the action button.
    {"left", 0x25, 0, 0, false, "pad left"},
    {"up", 0x26, 0, 0, false, "pad up"},
    {"right", 0x27, 0, 0, false, "pad right"},
    {"down", 0x28, 0, 0, false, "pad down"},
    {"return", 0x0D, '\r', '\r', false, "action"},
    {"enter", 0x0D, '\r', '\r', true, "keypad Enter"},
    // The rest of the keyboard.
    {"escape", 0x1B, 0x1B, 0x1B},
    {"backspace", 0x08, 0x08, 0x08},
    {"tab", 0x09, '\t', '\t'},
    {"space", 0x20, ' ', ' '},
    {"pageup", 0x21, 0, 0},
    {"pagedown", 0x22, 0, 0},
    {"end", 0x23, 0, 0},
    {"home", 0x24, 0, 0},
    {"insert", 0x2D, 0, 0},
    {"delete", 0x2E, 0, 0},
    {"pause", 0x13, 0, 0},
    {"scrolllock", 0x91, 0, 0},
    {"f6", 0x75, 0, 0},
    {"f7", 0x76, 0, 0},
    {"f8", 0x77, 0, 0},
    {"f9", 0x78, 0, 0},
    {"f10", 0x79, 0, 0},
    {"f11", 0x7A, 0, 0},
    {"f12", 0x7B, 0, 0},
    {"0", 0x30, '0', ')'},
    {"1", 0x31, '1', '!'},
    {"2", 0x32, '2', '@'},
    {"3", 0x33, '3', '#'},
    {"4", 0x34, '4', '$'},
    {"5", 0x35, '5', '%'},
    {"6", 0x36, '6', '^'},
    {"7", 0x37, '7', '&'},
    {"8", 0x38, '8', '*'},
    {"9", 0x39, '9', '('},
    {"a", 0x41, 'a', 'A'},
    {"b", 0x42, 'b', 'B'},
    {"c", 0x43, 'c', 'C'},
    {"d", 0x44, 'd', 'D'},
    {"e", 0x45, 'e', 'E'},
    {"f", 0x46, 'f', 'F'},
    {"g", 0x47, 'g', 'G'},
    {"h", 0x48, 'h', 'H'},
    {"i", 0x49, 'i', 'I'},
    {"j", 0x4A, 'j', 'J'},
    {"k", 0x4B, 'k', 'K'},
    {"l", 0x4C, 'l', 'L'},
    {"m", 0x4D, 'm', 'M'},
    {"n", 0x4E, 'n', 'N'},
    {"o", 0x4F, 'o', 'O'},
    {"p", 0x50, 'p', 'P'},
    {"q", 0x51, 'q', 'Q'},
    {"r", 0x52, 'r', 'R'},
    {"s", 0x53, 's', 'S'},
    {"t", 0x54, 't', 'T'},
    {"u", 0x55, 'u', 'U'},
    {"v", 0x56, 'v', 'V'},
    {"w", 0x57, 'w', 'W'},
    {"x", 0x58, 'x', 'X'},
    {"y", 0x59, 'y', 'Y'},
    {"z", 0x5A, 'z', 'Z'},
    {";", 0xBA, ';', ':'},
    {"=", 0xBB, '=', '+'},
    {",", 0xBC, ',', '<'},
    {"-", 0xBD, '-', '_'},
    {".", 0xBE, '.', '>'},
    {"/", 0xBF, '/', '?'},
    {"`", 0xC0, '`', '~'},
    {"[", 0xDB, '[', '{'},
    {"\\", 0xDC, '\\', '|'},
    {"]", 0xDD, ']', '}'},
    {"'", 0xDE, '\'', '"'},
    // The number pad types digits and operators (its Enter is above).
    {"kp0", 0x60, '0', '0'},
    {"kp1", 0x61, '1', '1'},
    {"kp2", 0x62, '2', '2'},
    {"kp3", 0x63, '3', '3'},
    {"kp4", 0x64, '4', '4'},
    {"kp5", 0x65, '5', '5'},
    {"kp6", 0x66, '6', '6'},
    {"kp7", 0x67, '7', '7'},
    {"kp8", 0x68, '8', '8'},
    {"kp9", 0x69, '9', '9'},
    {"kp*", 0x6A, '*', '*'},
    {"kp+", 0x6B, '+', '+'},
    {"kp-", 0x6D, '-', '-'},
    {"kp.", 0x6E, '.', '.'},
    {"kp/", 0x6F, '/', '/', true},
};

} // namespace

std::span<const DesktopKey> desktopKeys() { return kKeys; }

// Looks for an exact name first, then for a shifted character. The first pass settles "a" or "8"
// without Shift, and since the keypad's keys are named "kp8" and the like, a plain digit finds the
// main keyboard's key.
const DesktopKey* findDesktopKey(std::string_view name, bool* shifted) {
    // Cleared before the search, so the caller's flag is set even when the name is unknown.
    if (shifted != nullptr) *shifted = false;
    for (const DesktopKey& key : kKeys)
        if (key.name == name) return &key;
    // Reached only when no key has this name. "A" matches no entry by name, but the key "a" has
    // 'A' as its shifted character, so that key is returned with shifted set to true.
    if (name.size() == 1) {
        // Made unsigned to compare with the table's uint8_t characters; a plain char may be
        // negative.
        const auto c = static_cast<uint8_t>(name[0]);
        for (const DesktopKey& key : kKeys) {
            // Requiring a different plain character skips keys that type the same with and without
            // Shift, such as those of the keypad. "*" therefore gives "8" with Shift and not
            // "kp*".
            if (key.shiftedChar == c && key.plainChar != c && c > ' ') {
                if (shifted != nullptr) *shifted = true;
                return &key;
            }
        }
    }
    return nullptr;
}

// Both values must match, because 0x0D stands twice in the table: not extended it is "return",
// extended it is "enter". The keypad's "/" is listed as extended, so 0x6F is found only with the
// flag, while the arrow keys are found only without it.
const DesktopKey* findDesktopKeyByVirtualKey(uint8_t virtualKey, bool extended) {
    for (const DesktopKey& key : kKeys)
        if (key.virtualKey == virtualKey && key.extended == extended) return &key;
    return nullptr;
}

} // namespace kestrel::platform
