#pragma once
// The quad path of the pixel copier: the plan's sample area (the source
// rectangle) is mapped onto the quad's corners by scanline rasterisation in
// 16.16 fixed point, sampling the nearest source pixel. Internal.
#include "graphics/CopyPlan.h"
#include "graphics/Quad.h"

namespace kestrel::graphics {

// Draws every destination row the quad covers: on row y, the pixels from
// ceil(left x) to ceil(right x) - 1. Corners must lie within +-2^24.
void drawQuad(const CopyPlan& plan, const Quad& quad);

} // namespace kestrel::graphics
