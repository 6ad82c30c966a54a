#include "graphics/Trigonometry.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrel::graphics {

namespace {

// pi / 2 in three parts (the first two of 33 bits), so that n times a part
// is exact for the quadrant counts that matter.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// Minimax polynomials on [-pi/4, pi/4], good to the double's last bits.
double sineNearZero(double r) {
    const double z = r * r;
    const double p = -1.66666666666666324348e-01 +
                     z * (8.33333333332248946124e-03 +
                          z * (-1.98412698298579493134e-04 +
                               z * (2.75573137070700676789e-06 +
                                    z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
    return r + r * z * p;
}

double cosineNearZero(double r) {
    const double z = r * r;
    const double p = 4.16666666666666019037e-02 +
                     z * (-1.38888888888741095749e-03 +
                          z * (2.48015872894767294178e-05 +
                               z * (-2.75573143513906633035e-07 +
                                    z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
    return 1.0 - 0.5 * z + z * z * p;
}

} // namespace

SineCosine sineCosine(float radians) {
    const double x = radians;
    if (!std::isfinite(x)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan};
    }
    // The nearest multiple of pi / 2, then the rest, which lies within pi / 4.
    const double n = std::nearbyint(x * kTwoOverPi);
    const double r = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
    const double s = sineNearZero(r);
    const double c = cosineNearZero(r);
    switch (static_cast<int64_t>(std::fmod(n, 4.0) + 4.0) % 4) {
    case 0: return {static_cast<float>(s), static_cast<float>(c)};
    case 1: return {static_cast<float>(c), static_cast<float>(-s)};
    case 2: return {static_cast<float>(-s), static_cast<float>(-c)};
    default: return {static_cast<float>(-c), static_cast<float>(s)};
    }
}

} // namespace kestrel::graphics
