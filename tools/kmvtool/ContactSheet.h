#pragma once
// One PNG with every picture of a container, each labelled with its member.
#include "tools/kmvtool/Raster.h"
#include "tools/kmvtool/Result.h"

#include <string>
#include <vector>

namespace kestrel::kmvtool {

struct SheetEntry {
    Raster picture;
    std::string title;  // first label line
    std::string detail; // second label line
};

// Pictures are drawn over a checkerboard (so alpha shows), scaled by a whole
// factor; small ones twice that.
Status writeContactSheet(const std::vector<SheetEntry>& entries, int scale, const std::string& pngPath);

// One picture as it is, alpha kept.
Status writePng(const Raster& picture, const std::string& pngPath);

} // namespace kestrel::kmvtool
