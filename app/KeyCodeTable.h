#pragma once
// The key codes the movie sees: for a key going down, by its virtual key;
// for a typed character, the code of the key that types it on a US keyboard.
// Key codes are the Macintosh virtual key codes of the same keys.
#include <cstdint>

namespace kestrel::app {

// The key code of virtual key `vk`; 0 for keys without one and for vk >= 256.
uint8_t keyCodeOfVirtualKey(uint32_t vk);

// The key code of character `c`; 0 for characters no key types and above 255.
uint8_t keyCodeOfCharacter(uint32_t c);

} // namespace kestrel::app
