/*
 * Compares sineCosine with the double-precision std::sin and std::cos, rounded to float, and
 * accepts a gap of one representable float. ulpsApart measures that gap, so the tolerance scales
 * with the size of the result. A zero angle must come out exact, and infinities and NaN must give
 * NaN for both parts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "graphics/Trigonometry.h"

using kestrel::graphics::sineCosine;

namespace {

// How many floats lie between a and b.
int64_t ulpsApart(float a, float b) {
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    // Read as integers, negative floats grow as their value falls, so they are mirrored below
    // zero: the bits of -0.0f, INT32_MIN, become 0 just like +0.0f. Sixty-four bits keep the later
    // subtraction from overflowing.
    const auto ordered = [](int32_t i) { return i < 0 ? int64_t{INT32_MIN} - i : int64_t{i}; };
    return std::llabs(ordered(ia) - ordered(ib));
}

} // namespace

TEST(Trigonometry, AgreesWithTheCorrectlyRoundedValueToALastBit) {
    // Every tenth of a degree over four turns either way, and angles far out.
    for (int tenth = -14400; tenth <= 14400; ++tenth) {
        const float radians = static_cast<float>(tenth) * 0.1f * 0.017453292f;
        const auto [s, c] = sineCosine(radians);
        // The reference takes the already rounded radians, so the error of the degree conversion
        // is not counted.
        EXPECT_LE(ulpsApart(s, static_cast<float>(std::sin(static_cast<double>(radians)))), 1) << radians;
        EXPECT_LE(ulpsApart(c, static_cast<float>(std::cos(static_cast<double>(radians)))), 1) << radians;
    }
    for (const float radians : {1000.0f, -31415.93f, 123456.7f, 1.0e6f}) {
        const auto [s, c] = sineCosine(radians);
        EXPECT_LE(ulpsApart(s, static_cast<float>(std::sin(static_cast<double>(radians)))), 1) << radians;
        EXPECT_LE(ulpsApart(c, static_cast<float>(std::cos(static_cast<double>(radians)))), 1) << radians;
    }
}

TEST(Trigonometry, NoTurnIsExactAndAnAngleThatIsNotFiniteGivesNaN) {
    const auto none = sineCosine(0.0f);
    EXPECT_EQ(none.sine, 0.0f);
    EXPECT_EQ(none.cosine, 1.0f);
    for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        const auto [s, c] = sineCosine(bad);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c));
    }
}
