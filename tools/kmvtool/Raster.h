/*
 * Holds a picture as one contiguous block of packed pixels, with small helpers that take a packed
 * colour apart or put one together.
 */
#pragma once
// A picture in memory: straight (not premultiplied) 0xAARRGGBB pixels, top row first.
#include <cstdint>
#include <vector>

namespace kestrel::kmvtool {

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width * height, row 0 at the top

    Raster() = default;
    // Neither size may be negative. Both are widened before multiplying, so the product is not
    // limited to int. The default fill is fully clear.
    Raster(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

    // The position is not checked: x must be below width and y below height.
    std::uint32_t& at(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

inline constexpr std::uint32_t alphaOf(std::uint32_t argb) { return argb >> 24; }
inline constexpr std::uint32_t redOf(std::uint32_t argb) { return (argb >> 16) & 0xFFu; }
inline constexpr std::uint32_t greenOf(std::uint32_t argb) { return (argb >> 8) & 0xFFu; }
inline constexpr std::uint32_t blueOf(std::uint32_t argb) { return argb & 0xFFu; }
// Each part must be at most 255, because larger values would spill into the next channel.
inline constexpr std::uint32_t makeArgb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace kestrel::kmvtool
