#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <map>

#include "app/KeyCodeTable.h"
#include "app/KeyInput.h"
#include "platform/sdl/SdlKeys.h"

using namespace kestrel::app;

TEST(KeyCodeTable, VirtualKeysGiveTheirCodesAndEveryOtherKeyZero) {
    const std::map<uint32_t, uint8_t> table = {
        {0x13, 0x4C}, {0x1B, 0x35}, {0x20, 0x31}, {0x21, 0x74}, {0x22, 0x79}, {0x23, 0x77}, {0x24, 0x73},
        {0x25, 0x7B}, {0x26, 0x7E}, {0x27, 0x7C}, {0x28, 0x7D}, {0x2D, 0x72}, {0x2E, 0x75}, {0x70, 0x7A},
        {0x71, 0x78}, {0x72, 0x63}, {0x73, 0x76}, {0x74, 0x60}, {0x75, 0x61}, {0x76, 0x62}, {0x77, 0x64},
        {0x78, 0x65}, {0x79, 0x6D}, {0x7A, 0x67}, {0x7B, 0x6F}, {0x91, 0x6B}};
    for (uint32_t vk = 0; vk < 300; ++vk) {
        const auto found = table.find(vk);
        EXPECT_EQ(keyCodeOfVirtualKey(vk), found == table.end() ? 0 : found->second) << "vk " << vk;
    }
}

TEST(KeyCodeTable, CharactersGiveTheCodeOfTheKeyThatTypesThem) {
    struct Case {
        uint32_t c;
        uint8_t code;
    };
    const Case cases[] = {{'a', 0},    {'s', 1},    {'b', 11},   {'A', 0},    {'S', 1},   {'1', 18},  {'!', 18},
                          {'0', 29},   {')', 29},   {'\r', 36},  {' ', 49},   {0x1B, 53}, {0x08, 51}, {'\t', 48},
                          {0x1C, 123}, {0x1D, 124}, {0x1E, 126}, {0x1F, 125}, {'/', 44},  {'?', 44},  {'~', 50},
                          {0xE9, 0},   {0x100, 0},  {0x20AC, 0}, {0x02, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeOfCharacter(c.c), c.code) << "character " << c.c;
    // Return on the keypad (the extended-key flag) has a code of its own.
    EXPECT_EQ(KeyInput::characterCode('\r', true), 0x4C);
    EXPECT_EQ(KeyInput::characterCode('\r', false), 36);
    EXPECT_EQ(KeyInput::characterCode('a', true), 0);
}

TEST(KeyInput, ArrowsFollowTheStageOrientation) {
    const uint32_t left = 0x25, up = 0x26, right = 0x27, down = 0x28;
    struct Case {
        int32_t orientation;
        uint32_t from, to;
    };
    const Case cases[] = {{0, left, left},  {0, up, up},        {0, right, right}, {0, down, down},   {90, left, up},
                          {90, up, right},  {90, right, down},  {90, down, left},  {-90, left, down}, {-90, up, left},
                          {-90, right, up}, {-90, down, right}, {90, 0x41, 0x41},  {-90, 0x20, 0x20}};
    for (const Case& c : cases)
        EXPECT_EQ(KeyInput::turnArrow(c.from, c.orientation), c.to) << c.orientation << " " << c.from;

    // With orientation 90 the right arrow reaches the movie as the down arrow.
    KeyInput keys;
    EXPECT_EQ(keys.keyDown(right, 90), 0x7D);
    EXPECT_EQ(keys.keyDown(right, -90), 0x7E);
    EXPECT_EQ(keys.keyDown(right, 0), 0x7C);
}

TEST(KeyInput, ButtonsOfTheKeyListTakeTheirCodesExceptTheStartKey) {
    // A key list whose A button is not virtual key 0xC1.
    const KeyList list{0x26, 0x28, 0x25, 0x27, 0xC3, 0xC4, 0xC2, 0x74};
    KeyInput keys(list);
    EXPECT_EQ(keys.keyDown(0xC3, 0), 0xC3); // A
    EXPECT_EQ(keys.keyDown(0xC4, 0), 0xC4); // B
    EXPECT_EQ(keys.keyDown(0xC2, 0), 0xC2); // C
    EXPECT_EQ(keys.keyDown(0xC5, 0), 0xC5);
    // The start key keeps its table code (F5's here).
    EXPECT_EQ(keys.keyDown(0x74, 0), 0x60);
    EXPECT_EQ(keys.keyDown(0x300, 0), 0);
    // As the start key, 0xC5 loses its own code too.
    KeyInput startOnC5(KeyList{0x26, 0x28, 0x25, 0x27, 0xC3, 0xC4, 0xC2, 0xC5});
    EXPECT_EQ(startOnC5.keyDown(0xC5, 0), 0);

    // The emulated device's buttons: A on 0xC1 quits (0xC3), start has no code.
    KeyInput device;
    EXPECT_EQ(device.keyDown(0xC1, 0), 0xC3);
    EXPECT_EQ(device.keyDown(0xC2, 0), 0xC4);
    EXPECT_EQ(device.keyDown(0xC3, 0), 0xC2);
    EXPECT_EQ(device.keyDown(0xC4, 0), 0);
}

TEST(KeyInput, TheKeyTwoUnhandledKeysBeforeTheFirst0xC1BecomesItsAlias) {
    const KeyList list{0x26, 0x28, 0x25, 0x27, 0xC3, 0xC4, 0xC2, 0xC6};
    KeyInput keys(list);
    EXPECT_EQ(keys.keyDown(0x86, 0), 0); // unhandled: history 0x86
    EXPECT_EQ(keys.keyDown(0x5B, 0), 0); // unhandled: history 0x5B, 0x86
    EXPECT_EQ(keys.buttonAlias(), 0u);
    EXPECT_EQ(keys.keyDown(0xC1, 0), 0xC1);
    EXPECT_EQ(keys.buttonAlias(), 0x86u);
    // From now on the older key counts as 0xC1; the newer one does not.
    EXPECT_EQ(keys.keyDown(0x86, 0), 0xC1);
    EXPECT_EQ(keys.keyDown(0x5B, 0), 0);
    // The alias is learned once.
    EXPECT_EQ(keys.keyDown(0x87, 0), 0);
    EXPECT_EQ(keys.keyDown(0x88, 0), 0);
    EXPECT_EQ(keys.keyDown(0xC1, 0), 0xC1);
    EXPECT_EQ(keys.buttonAlias(), 0x86u);
    // Keys with a code do not enter the history.
    KeyInput fresh(list);
    fresh.keyDown(0x86, 0);
    fresh.keyDown(0x25, 0); // left has a code
    fresh.keyDown(0x5B, 0);
    fresh.keyDown(0xC1, 0);
    EXPECT_EQ(fresh.buttonAlias(), 0x86u);
}

// The number pad types what its keys show; its Enter is Return with the
// extended-key flag.
TEST(KeyInput, TheNumberPadTypesDigitsAndOperators) {
    struct Case {
        SDL_Keycode sdl;
        uint8_t virtualKey;
        uint32_t typed;
        uint8_t code; // of the character, for the movie's keyDown
    };
    const Case cases[] = {
        {SDLK_KP_0, 0x60, '0', 29},        {SDLK_KP_5, 0x65, '5', 23},      {SDLK_KP_9, 0x69, '9', 25},
        {SDLK_KP_MULTIPLY, 0x6A, '*', 28}, {SDLK_KP_PLUS, 0x6B, '+', 24},   {SDLK_KP_MINUS, 0x6D, '-', 27},
        {SDLK_KP_PERIOD, 0x6E, '.', 47},   {SDLK_KP_DIVIDE, 0x6F, '/', 44}, {SDLK_KP_ENTER, 0x0D, '\r', 0x4C}};
    for (const Case& c : cases) {
        const kestrel::platform::DesktopKey* key = kestrel::platform::desktopKeyForSdl(c.sdl);
        ASSERT_NE(key, nullptr) << c.typed;
        EXPECT_EQ(key->virtualKey, c.virtualKey) << key->name;
        EXPECT_EQ(typedChar(*key, false), c.typed) << key->name;
        EXPECT_EQ(typedChar(*key, true), c.typed) << key->name;
        EXPECT_EQ(KeyInput::characterCode(c.typed, key->extended), c.code) << key->name;
        KeyInput keys;
        EXPECT_EQ(keys.keyDown(key->virtualKey, 0), 0) << key->name << ": only the character reaches the movie";
    }
}
