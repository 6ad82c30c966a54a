#pragma once
// The game's own handler names: symbol ids right after the built-in ones, in
// the order the movie registers them.
#include <array>
#include <cstdint>
#include <string_view>

namespace kestrel::game {

enum GameSymbol : int32_t {
    kPrepareForPlay = 365,
    kMoveStick = 366,
    kShowScore = 367,
    kBoard = 368,
    kMakeBall = 369,
    kMakeShadow = 370,
    kMoveBg = 371,
    kComMove = 372,
    kChangeOptionScreen = 373,
    kShowTotalScore = 374,
};

inline constexpr int32_t kFirstGameSymbol = kPrepareForPlay;
inline constexpr int32_t kNextFreeSymbol = 375;

inline constexpr std::array<std::string_view, 10> kGameSymbolNames = {
    "prepareforplay", "movestick", "showscore",          "board",          "makeball", "makeshadow",
    "movebg",         "commove",   "changeoptionscreen", "showtotalscore",
};

} // namespace kestrel::game
