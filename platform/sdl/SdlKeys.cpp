/*
 * Turns an SDL key code into a desktop key in two steps: a fixed list pairs codes with key names
 * for lookup, and the remaining codes are matched as plain characters.
 */
#include "platform/sdl/SdlKeys.h"

#include <SDL.h>

namespace kestrel::platform {

namespace {

struct SdlKeyName {
    SDL_Keycode keycode;
    std::string_view name;
};

// Keys whose SDL key code is not the character they type.
constexpr SdlKeyName kNamedKeys[] = {
    {SDLK_F1, "f1"},
    {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},
    {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},
    {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},
    {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},
    {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},
    {SDLK_F12, "f12"},
    {SDLK_LEFT, "left"},
    {SDLK_UP, "up"},
    {SDLK_RIGHT, "right"},
    {SDLK_DOWN, "down"},
    {SDLK_KP_ENTER, "enter"},
    {SDLK_PAGEUP, "pageup"},
    {SDLK_PAGEDOWN, "pagedown"},
    {SDLK_END, "end"},
    {SDLK_HOME, "home"},
    {SDLK_INSERT, "insert"},
    {SDLK_DELETE, "delete"},
    {SDLK_PAUSE, "pause"},
    {SDLK_SCROLLLOCK, "scrolllock"},
    {SDLK_KP_0, "kp0"},
    {SDLK_KP_1, "kp1"},
    {SDLK_KP_2, "kp2"},
    {SDLK_KP_3, "kp3"},
    {SDLK_KP_4, "kp4"},
    {SDLK_KP_5, "kp5"},
    {SDLK_KP_6, "kp6"},
    {SDLK_KP_7, "kp7"},
    {SDLK_KP_8, "kp8"},
    {SDLK_KP_9, "kp9"},
    {SDLK_KP_MULTIPLY, "kp*"},
    {SDLK_KP_PLUS, "kp+"},
    {SDLK_KP_MINUS, "kp-"},
    {SDLK_KP_PERIOD, "kp."},
    {SDLK_KP_DIVIDE, "kp/"},
};

} // namespace

const DesktopKey* desktopKeyForSdl(int32_t sdlKeycode) {
    // A code listed here returns whatever the name lookup gives, without falling through to the
    // character search.
    for (const SdlKeyName& k : kNamedKeys)
        if (k.keycode == sdlKeycode) return findDesktopKey(k.name);
    // The other keys' codes are the characters they type without Shift.
    if (sdlKeycode > 0 && sdlKeycode < 0x7F) {
        // For example, SDLK_a is 97 and finds the non-extended key whose plainChar is 97. Code 0,
        // SDL's unknown key, stays out because it would match a key with a plainChar of 0; Delete
        // is 0x7F and is found by name above.
        for (const DesktopKey& key : desktopKeys())
            if (key.plainChar == sdlKeycode && !key.extended) return &key;
    }
    // SdlWindow::translate drops the key event on null.
    return nullptr;
}

} // namespace kestrel::platform
