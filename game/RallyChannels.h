#pragma once
// The sprite channels of the rally's frames ("ready" and "go").
#include <cstdint>

namespace kestrel::game::rally {

constexpr int32_t kSpace = 7; // the drifting space picture
constexpr int32_t kComputerPaddle = 8;
constexpr int32_t kScene = 9;
// The ball's shadows on the right, left, lower and upper wall.
constexpr int32_t kRightShadow = 11;
constexpr int32_t kLeftShadow = 12;
constexpr int32_t kLowerShadow = 13;
constexpr int32_t kUpperShadow = 14;
constexpr int32_t kBall = 15;
constexpr int32_t kPaddleRim = 19;
constexpr int32_t kPaddle = 20;
constexpr int32_t kReadySign = 21;

} // namespace kestrel::game::rally
