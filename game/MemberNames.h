#pragma once
// Member names that are not plain ASCII, as their Big5 bytes.
#include <string_view>

namespace kestrel::game::names {

inline constexpr std::string_view kButton = "\xAB\xF6\xB6\x73";   // button
inline constexpr std::string_view kOkButtonScript = "ok\xAF\xC3"; // OK button
inline constexpr std::string_view kPaddle = "\xAA\xA9\xA4\x6C";   // board (the player's paddle)
inline constexpr std::string_view kLitPaddle = "\xAA\xA9\xA4\x6C"
                                               "1A";                              // board, lit
inline constexpr std::string_view kBall = "\xAA\xF7\xC4\xDD\xB2\x79";             // metal ball
inline constexpr std::string_view kRedBall = "\xAA\xF7\xC4\xDD\xB2\x79-\xAC\xF5"; // metal ball, red
inline constexpr std::string_view kScene1 = "\xB3\xF5\xB4\xBA"
                                            "1"; // playfield, first look
inline constexpr std::string_view kScene2 = "\xB3\xF5\xB4\xBA"
                                            "2"; // playfield, second look

} // namespace kestrel::game::names
