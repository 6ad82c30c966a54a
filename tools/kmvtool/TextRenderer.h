#pragma once
// Renders one line of text as black anti-aliased glyphs on white with FreeType.
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::kmvtool {

struct TextPicture {
    int width = 0;
    int height = 0;
    int pixelSize = 0;               // the size chosen
    std::vector<std::uint8_t> greys; // 0 black .. 255 white, top row first
};

// Picks the largest pixel size up to maxPixelSize at which the text fits the
// picture with a pixel of room at each side, centres it horizontally, and sets
// the baseline so capitals sit in the middle. text is UTF-8.
Result<TextPicture> renderText(const std::string& text, const std::string& fontPath, int width, int height,
                               int maxPixelSize);

// The path of a font file by name, looked up in the system's font folders.
std::string findFont(const std::string& fileName);

} // namespace kestrel::kmvtool
