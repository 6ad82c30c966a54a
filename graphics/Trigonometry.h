#pragma once
// The sine and cosine that turn and skew sprites, computed with the basic
// operations of IEEE arithmetic only (no call into the C library's maths), so
// that every build of the player, whatever its C library, places a turned
// sprite's corners on exactly the same pixels.

namespace kestrel::graphics {

struct SineCosine {
    float sine;
    float cosine;
};

// Of an angle in radians; both NaN for an angle that is not finite. Exact at
// 0 (0 and 1); accurate to the float's last bit elsewhere for angles up to
// about a million radians.
SineCosine sineCosine(float radians);

} // namespace kestrel::graphics
