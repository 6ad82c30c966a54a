#pragma once
// Rows of 16-bit pixels (5-6-5 or 5-5-5) widened to opaque 32-bit pixels
// (0xAARRGGBB), each exactly as expand565 and expand555 widen one: the
// present of a 16-bit stage on a 32-bit display. On x86-64 eight pixels go
// at a time with SSE2, sixteen with AVX2 where the processor has it (chosen
// once, at the first call); elsewhere four with the compiler's vectors.
#include <cstdint>

namespace kestrel::graphics {

enum class WideningUnit : uint8_t { Generic, Sse2, Avx2 };

// Widens `count` pixels from `in` (2 bytes each) to `out` (4 bytes each);
// neither needs any alignment.
void widenRow565(const uint8_t* in, uint8_t* out, int32_t count);
void widenRow555(const uint8_t* in, uint8_t* out, int32_t count);

// The unit the two above use on this machine.
WideningUnit wideningUnit();
// Whether this build and processor can run `unit`.
bool canWidenWith(WideningUnit unit);
// The widening with a chosen unit, for tests and benchmarks; `unit` must be
// one canWidenWith accepts.
void widenRowWith(WideningUnit unit, bool from565, const uint8_t* in, uint8_t* out, int32_t count);

} // namespace kestrel::graphics
