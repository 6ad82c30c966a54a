#pragma once
// Helpers for the graphics tests: images filled by rule or at random, and
// pixel comparisons that name the first difference.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "graphics/Image.h"

namespace kestrel::graphics::testing {

// createImage that must succeed.
std::unique_ptr<Image> makeImage(int32_t width, int32_t height, int32_t format, int32_t alphaFlag = 0,
                                 int32_t paletteId = 0);

// Sets every pixel to raw(x, y).
void fillRaw(Image& image, const std::function<uint32_t(int32_t x, int32_t y)>& raw);

// Every byte of every row (padding included) from the generator.
void fillRandom(Image& image, std::mt19937& random);

// A full copy (same format, palette and alpha flag).
std::unique_ptr<Image> cloneImage(const Image& image);

// "" when both images hold the same raw pixels under `same`, else the first
// differing position with both values.
std::string firstDifference(const Image& a, const Image& b,
                            const std::function<bool(uint32_t rawA, uint32_t rawB)>& same = {});

// Test-side channel arithmetic, written apart from the copier's own.
constexpr uint32_t channelOf(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
constexpr uint32_t from565(uint32_t v) {
    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return argb(255, r * 8 + r / 4, g * 4 + g / 16, b * 8 + b / 4);
}
constexpr uint32_t to565(uint32_t c) {
    return (channelOf(c, 16) / 8) << 11 | (channelOf(c, 8) / 4) << 5 | channelOf(c, 0) / 8;
}
constexpr uint32_t from555(uint32_t v) {
    const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    return argb(255, r * 8 + r / 4, g * 8 + g / 4, b * 8 + b / 4);
}
constexpr uint32_t to555(uint32_t c) {
    return (channelOf(c, 16) / 8) << 10 | (channelOf(c, 8) / 8) << 5 | channelOf(c, 0) / 8;
}

} // namespace kestrel::graphics::testing
