#pragma once
// PNG files of indexed pictures: 8 bits a pixel, the palette with its alpha
// values (tRNS) when any entry is not opaque. A fraction of a 32-bit file's
// size for pictures with few colours, such as the web page's icons.
#include "tools/kmvtool/Quantizer.h"
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::kmvtool {

// The file's bytes. Palette entries are 0xAARRGGBB; only the entries up to
// the highest index used are written.
std::vector<std::uint8_t> encodeIndexedPng(const IndexedPicture& picture, int width, int height);

Status writeIndexedPng(const IndexedPicture& picture, int width, int height, const std::string& pngPath);

} // namespace kestrel::kmvtool
