#pragma once
// A picture kept in a 16-bit destination's layout, so that drawing it again at
// ink 0 or ink 36 (blend 255, no mask, the same size) is a copy of rows or of
// the runs of pixels that are not the background colour. Its owner keeps one
// per picture, hands it to copyPixels with every draw of that picture (see
// CopyParams::prepared) and clears it whenever the picture's pixels change;
// the copier fills it at the first draw that can use it and fills it anew when
// the picture, its palette, the destination's layout or the key colour differ.
#include <cstdint>
#include <vector>

#include "graphics/Image.h"

namespace kestrel::graphics {

struct CopyPlan;

class PreparedPicture {
  public:
    // Forgets the picture: the next draw converts it again.
    void clear();
    // Bytes held for the converted pixels and the runs.
    int64_t memorySize() const;

    // Draws `plan` from the kept form, filling it first when it does not match;
    // false, drawing nothing, for a plan it does not serve. Internal to the
    // pixel copier.
    bool draw(const CopyPlan& plan);

  private:
    // Columns [start, start + length) of a row that are not the key.
    struct Run {
        int32_t start;
        int32_t length;
    };
    bool holds(const Image& source, int32_t destinationFormat) const;
    void convert(const Image& source, int32_t destinationFormat);
    void findRuns(const Image& source, uint32_t bgColor);

    const Image* source_ = nullptr;
    const Palette* palette_ = nullptr;
    int32_t format_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // Row y's pixels start at y * width_ (top row first).
    std::vector<uint16_t> pixels_;
    bool hasRuns_ = false;
    uint32_t runsBgColor_ = 0;
    // Row y's runs are runs_[rowRuns_[y]] up to runs_[rowRuns_[y + 1]].
    std::vector<Run> runs_;
    std::vector<uint32_t> rowRuns_;
};

} // namespace kestrel::graphics
