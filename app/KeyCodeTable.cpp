#include "app/KeyCodeTable.h"

#include <array>
#include <cstddef>

namespace kestrel::app {

namespace {

struct Entry {
    uint8_t from;
    uint8_t code;
};

// Virtual key: key code, for key-down messages.
constexpr Entry kVirtualKeys[] = {
    {0x13, 0x4C}, // keypad Return
    {0x1B, 0x35}, // Escape
    {0x20, 0x31}, // space
    {0x21, 0x74}, // page up
    {0x22, 0x79}, // page down
    {0x23, 0x77}, // end
    {0x24, 0x73}, // home
    {0x25, 0x7B}, // left
    {0x26, 0x7E}, // up
    {0x27, 0x7C}, // right
    {0x28, 0x7D}, // down
    {0x2D, 0x72}, // insert (help)
    {0x2E, 0x75}, // delete forward
    {0x70, 0x7A}, // F1
    {0x71, 0x78}, // F2
    {0x72, 0x63}, // F3
    {0x73, 0x76}, // F4
    {0x74, 0x60}, // F5
    {0x75, 0x61}, // F6
    {0x76, 0x62}, // F7
    {0x77, 0x64}, // F8
    {0x78, 0x65}, // F9
    {0x79, 0x6D}, // F10
    {0x7A, 0x67}, // F11
    {0x7B, 0x6F}, // F12
    {0x91, 0x6B}, // scroll lock
};

// Character: key code of the key that types it on a US keyboard (shifted
// characters share their key's code).
constexpr Entry kCharacters[] = {
    {0x01, 115}, {0x03, 76},  {0x04, 119}, {0x05, 114}, {0x08, 51},  {0x09, 48}, {0x0B, 116}, {0x0C, 121}, {0x0D, 36},
    {0x1B, 53},  {0x1C, 123}, {0x1D, 124}, {0x1E, 126}, {0x1F, 125}, {' ', 49},  {0x7F, 117}, {'a', 0},    {'s', 1},
    {'d', 2},    {'f', 3},    {'h', 4},    {'g', 5},    {'z', 6},    {'x', 7},   {'c', 8},    {'v', 9},    {'b', 11},
    {'q', 12},   {'w', 13},   {'e', 14},   {'r', 15},   {'y', 16},   {'t', 17},  {'1', 18},   {'2', 19},   {'3', 20},
    {'4', 21},   {'6', 22},   {'5', 23},   {'=', 24},   {'9', 25},   {'7', 26},  {'-', 27},   {'8', 28},   {'0', 29},
    {']', 30},   {'o', 31},   {'u', 32},   {'[', 33},   {'i', 34},   {'p', 35},  {'l', 37},   {'j', 38},   {'\'', 39},
    {'k', 40},   {';', 41},   {'\\', 42},  {',', 43},   {'/', 44},   {'n', 45},  {'m', 46},   {'.', 47},   {'`', 50},
    {'A', 0},    {'S', 1},    {'D', 2},    {'F', 3},    {'H', 4},    {'G', 5},   {'Z', 6},    {'X', 7},    {'C', 8},
    {'V', 9},    {'B', 11},   {'Q', 12},   {'W', 13},   {'E', 14},   {'R', 15},  {'Y', 16},   {'T', 17},   {'!', 18},
    {'@', 19},   {'#', 20},   {'$', 21},   {'^', 22},   {'%', 23},   {'+', 24},  {'(', 25},   {'&', 26},   {'_', 27},
    {'*', 28},   {')', 29},   {'}', 30},   {'O', 31},   {'U', 32},   {'{', 33},  {'I', 34},   {'P', 35},   {'L', 37},
    {'J', 38},   {'"', 39},   {'K', 40},   {':', 41},   {'|', 42},   {'<', 43},  {'?', 44},   {'N', 45},   {'M', 46},
    {'>', 47},   {'~', 50},
};

template <std::size_t N> constexpr std::array<uint8_t, 256> expand(const Entry (&entries)[N]) {
    std::array<uint8_t, 256> table{};
    for (const Entry& e : entries)
        table[e.from] = e.code;
    return table;
}

constexpr std::array<uint8_t, 256> kByVirtualKey = expand(kVirtualKeys);
constexpr std::array<uint8_t, 256> kByCharacter = expand(kCharacters);

} // namespace

uint8_t keyCodeOfVirtualKey(uint32_t vk) { return vk < 256 ? kByVirtualKey[vk] : 0; }

uint8_t keyCodeOfCharacter(uint32_t c) { return c < 256 ? kByCharacter[c] : 0; }

} // namespace kestrel::app
