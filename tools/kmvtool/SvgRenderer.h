#pragma once
// Renders an SVG file to a raster of a given size with librsvg and cairo.
#include "tools/kmvtool/Raster.h"
#include "tools/kmvtool/Result.h"

#include <string>

namespace kestrel::kmvtool {

// The document is fitted to width x height; pixels the drawing leaves empty
// have alpha 0. The result's colours are straight (not premultiplied).
Result<Raster> renderSvg(const std::string& path, int width, int height);

} // namespace kestrel::kmvtool
