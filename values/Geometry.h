#pragma once
// Plain geometry records shared by the value classes, the pixel copier and the
// engine. Rects hold four integer edges with no ordering enforced: left and top
// are inside, right and bottom outside.
#include <cstdint>

namespace kestrel::values {

struct IntPoint {
    int32_t h = 0;
    int32_t v = 0;
    friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

struct FloatPoint {
    double h = 0.0;
    double v = 0.0;
    friend bool operator==(const FloatPoint&, const FloatPoint&) = default;
};

struct IntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // In 64 bits: edges far apart (a script can pass +-2^31) must not overflow.
    int64_t width() const { return int64_t{right} - left; }
    int64_t height() const { return int64_t{bottom} - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

} // namespace kestrel::values
