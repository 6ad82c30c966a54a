#include "graphics/ShapeRasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "graphics/ImageOperations.h"
#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

// Steps of a 1-pixel line across 32-bit coordinates need products of up to 67 bits.
__extension__ typedef __int128 Int128;

// Coordinates far outside any image are clamped before they become integers.
constexpr double kFar = 1e12;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

int64_t toPixel(double v) { return static_cast<int64_t>(std::clamp(v, -kFar, kFar)); }

values::IntRect unite(const values::IntRect& a, const values::IntRect& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Writes runs of one raw value into an image, clipped to it, and keeps the
// bounds of what it wrote.
class SpanWriter {
  public:
    SpanWriter(Image& image, uint32_t raw) : image_(image), raw_(raw) {}

    // Pixels first..last - 1 of row y.
    void write(int64_t y, int64_t first, int64_t last);
    const values::IntRect& touched() const { return touched_; }
    const Image& image() const { return image_; }

  private:
    Image& image_;
    uint32_t raw_;
    values::IntRect touched_;
};

void SpanWriter::write(int64_t y, int64_t first, int64_t last) {
    // 2-bit pixels are neither read nor written one by one.
    if (y < 0 || y >= image_.height() || !image_.hasPixels() || image_.format() == kFormat2) return;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, image_.width());
    if (first >= last) return;
    const auto row = static_cast<int32_t>(y), x0 = static_cast<int32_t>(first), x1 = static_cast<int32_t>(last);
    uint8_t* p = image_.row(row);
    switch (image_.depth()) {
    case 8:
        std::memset(p + x0, static_cast<int>(raw_ & 0xFFu), static_cast<size_t>(x1 - x0));
        break;
    case 16: {
        const auto v = static_cast<uint16_t>(raw_);
        for (int32_t x = x0; x < x1; ++x)
            std::memcpy(p + ptrdiff_t{x} * 2, &v, 2);
        break;
    }
    case 24:
        for (int32_t x = x0; x < x1; ++x) {
            uint8_t* q = p + ptrdiff_t{x} * 3;
            q[0] = static_cast<uint8_t>(raw_);
            q[1] = static_cast<uint8_t>(raw_ >> 8);
            q[2] = static_cast<uint8_t>(raw_ >> 16);
        }
        break;
    case 32:
        for (int32_t x = x0; x < x1; ++x)
            std::memcpy(p + ptrdiff_t{x} * 4, &raw_, 4);
        break;
    default:
        for (int32_t x = x0; x < x1; ++x)
            setPixelRaw(image_, x, row, raw_);
        break;
    }
    touched_ = unite(touched_, {x0, row, x1, row + 1});
}

// An area bounded by a rectangle (edges in pixel units; right and bottom lie
// outside) whose corners are rounded by quarter ellipses with semi-axes rx, ry.
struct Area {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    double rx = 0.0, ry = 0.0;
    bool isEmpty() const { return !(right > left && bottom > top); }
};

// The corners are limited to half the area's size.
Area makeArea(double left, double top, double right, double bottom, double rx, double ry) {
    Area a{left, top, right, bottom, 0.0, 0.0};
    if (!a.isEmpty()) {
        a.rx = std::clamp(rx, 0.0, (right - left) / 2);
        a.ry = std::clamp(ry, 0.0, (bottom - top) / 2);
    }
    return a;
}

// The pixels of row y whose centres lie inside the area: first..last - 1.
bool areaRow(const Area& a, int64_t y, int64_t& first, int64_t& last) {
    if (a.isEmpty()) return false;
    const double yc = static_cast<double>(y) + 0.5;
    if (yc < a.top || yc >= a.bottom) return false;
    double inset = 0.0;
    if (a.rx > 0.0 && a.ry > 0.0) {
        double dy = 0.0;
        if (yc < a.top + a.ry)
            dy = a.top + a.ry - yc;
        else if (yc > a.bottom - a.ry)
            dy = yc - (a.bottom - a.ry);
        if (dy > 0.0) {
            const double t = std::min(dy / a.ry, 1.0);
            inset = a.rx * (1.0 - std::sqrt(1.0 - t * t));
        }
    }
    first = toPixel(std::ceil(a.left + inset - 0.5));
    last = toPixel(std::ceil(a.right - inset - 0.5));
    return first < last;
}

// Rows that may hold pixels between `top` and `bottom`, clipped to the image.
void rowRange(const Image& image, double top, double bottom, int64_t& y0, int64_t& y1) {
    y0 = std::max<int64_t>(toPixel(std::floor(top)) - 1, 0);
    y1 = std::min<int64_t>(toPixel(std::ceil(bottom)) + 1, image.height());
}

void paintArea(const Area& area, SpanWriter& out) {
    if (area.isEmpty()) return;
    int64_t y0 = 0, y1 = 0;
    rowRange(out.image(), area.top, area.bottom, y0, y1);
    for (int64_t y = y0; y < y1; ++y) {
        int64_t first = 0, last = 0;
        if (areaRow(area, y, first, last)) out.write(y, first, last);
    }
}

// What lies in `outer` but not in `inner`.
void paintBand(const Area& outer, const Area& inner, SpanWriter& out) {
    if (outer.isEmpty()) return;
    int64_t y0 = 0, y1 = 0;
    rowRange(out.image(), outer.top, outer.bottom, y0, y1);
    for (int64_t y = y0; y < y1; ++y) {
        int64_t a = 0, b = 0, c = 0, d = 0;
        if (!areaRow(outer, y, a, b)) continue;
        if (areaRow(inner, y, c, d)) {
            out.write(y, a, std::min(c, b));
            out.write(y, std::max(d, a), b);
        } else {
            out.write(y, a, b);
        }
    }
}

// The corner semi-axes of a shape on a path box of width pw and height ph.
void pathCorners(ShapeType shape, double pw, double ph, double& rx, double& ry) {
    switch (shape) {
    case ShapeType::RoundRect:
        rx = std::min(kRoundCornerSize / 2.0, std::max(pw, 0.0) / 2);
        ry = std::min(kRoundCornerSize / 2.0, std::max(ph, 0.0) / 2);
        break;
    case ShapeType::Oval:
        // May be negative for a path that turned inside out; the pen's own
        // boxes still get their inscribed ellipses.
        rx = pw / 2;
        ry = ph / 2;
        break;
    default:
        rx = ry = 0.0;
        break;
    }
}

// A pen `width` pixels wide along the path (left, top, right, bottom) of the
// shape: width div 2 outside the path, the rest inside. The outer and inner
// edges of the stroke are the path's corners grown and shrunk by that much.
void strokePath(ShapeType shape, double left, double top, double right, double bottom, int64_t width, SpanWriter& out) {
    const auto outside = static_cast<double>(width / 2);
    const auto inside = static_cast<double>(width - width / 2);
    double rx = 0.0, ry = 0.0;
    pathCorners(shape, right - left, bottom - top, rx, ry);
    const bool rounded = shape != ShapeType::Rect;
    const Area outer = makeArea(left - outside, top - outside, right + outside, bottom + outside,
                                rounded ? rx + outside : 0.0, rounded ? ry + outside : 0.0);
    const Area inner = makeArea(left + inside, top + inside, right - inside, bottom - inside,
                                rounded ? rx - inside : 0.0, rounded ? ry - inside : 0.0);
    paintBand(outer, inner, out);
}

// A 1-pixel line from (x0, y0) towards (x1, y1), its last pixel left out. Along
// the longer axis every step sets one pixel; the other coordinate is the exact
// position rounded half up. Only the steps inside the image are visited.
void paintThinLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, SpanWriter& out) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) return;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t start = xMajor ? x0 : y0, other = xMajor ? y0 : x0;
    const int64_t limit = xMajor ? out.image().width() : out.image().height();
    int64_t first = 0, last = 0;
    if (majorStep > 0) {
        first = std::max<int64_t>(0, -start);
        last = std::min<int64_t>(major - 1, limit - 1 - start);
    } else {
        first = std::max<int64_t>(0, start - (limit - 1));
        last = std::min<int64_t>(major - 1, start);
    }
    for (int64_t i = first; i <= last; ++i) {
        const auto offset = static_cast<int64_t>((Int128{2} * i * minor + major) / (Int128{2} * major));
        const int64_t a = start + majorStep * i, b = other + minorStep * offset;
        if (xMajor)
            out.write(b, a, a + 1);
        else
            out.write(a, b, b + 1);
    }
}

// The pixels whose centres lie closer than `radius` to the segment a-b: a
// stroke with round ends. Each row of this convex area is one run, the union
// of what the two end discs and the band along the segment give.
void paintCapsule(double ax, double ay, double bx, double by, double radius, SpanWriter& out) {
    // sqrt rounds alike in every C library; hypot does not.
    const double dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
    int64_t y0 = 0, y1 = 0;
    rowRange(out.image(), std::min(ay, by) - radius, std::max(ay, by) + radius, y0, y1);
    for (int64_t y = y0; y < y1; ++y) {
        const double yc = static_cast<double>(y) + 0.5;
        double lo = kInfinity, hi = -kInfinity;
        auto disc = [&](double cx, double cy) {
            const double d = yc - cy;
            if (std::fabs(d) >= radius) return;
            const double half = std::sqrt(radius * radius - d * d);
            lo = std::min(lo, cx - half);
            hi = std::max(hi, cx + half);
        };
        disc(ax, ay);
        disc(bx, by);
        if (length > 0.0) {
            const double ux = dx / length, uy = dy / length;
            double bandLo = -kInfinity, bandHi = kInfinity;
            auto limitTo = [&](double p, double q) {
                bandLo = std::max(bandLo, std::min(p, q));
                bandHi = std::min(bandHi, std::max(p, q));
            };
            // Along the segment: 0 <= (x - ax) ux + (yc - ay) uy <= length.
            const double along = (yc - ay) * uy;
            if (ux != 0.0)
                limitTo(ax - along / ux, ax + (length - along) / ux);
            else if (along < 0.0 || along > length)
                bandHi = -kInfinity;
            // Across it: |(yc - ay) ux - (x - ax) uy| < radius.
            const double across = (yc - ay) * ux;
            if (uy != 0.0)
                limitTo(ax + (across - radius) / uy, ax + (across + radius) / uy);
            else if (std::fabs(across) >= radius)
                bandHi = -kInfinity;
            if (bandLo < bandHi) {
                lo = std::min(lo, bandLo);
                hi = std::max(hi, bandHi);
            }
        }
        if (lo < hi) out.write(y, toPixel(std::floor(lo - 0.5)) + 1, toPixel(std::ceil(hi - 0.5)));
    }
}

struct Edges {
    double left, top, right, bottom;
};

Edges normalised(const values::IntRect& r) {
    return {static_cast<double>(std::min(r.left, r.right)), static_cast<double>(std::min(r.top, r.bottom)),
            static_cast<double>(std::max(r.left, r.right)), static_cast<double>(std::max(r.top, r.bottom))};
}

// 1-, 2- and 4-bit images filled whole: every byte holds the index repeated.
void fillPackedImage(Image& image, uint32_t raw) {
    const uint32_t index = storableValue(image.format(), raw);
    uint8_t byte = 0;
    switch (image.depth()) {
    case 1:
        byte = index != 0 ? 0xFF : 0x00;
        break;
    case 2:
        byte = static_cast<uint8_t>(index * 85);
        break;
    default:
        byte = static_cast<uint8_t>(index * 17);
        break;
    }
    std::memset(image.pixels(), byte, static_cast<size_t>(image.stride()) * static_cast<size_t>(image.height()));
}

} // namespace

values::IntRect drawShape(Image& image, ShapeType shape, const values::IntRect& rect, int32_t lineSize, uint32_t raw) {
    if (lineSize <= 0 || !image.hasPixels()) return {};
    SpanWriter out(image, raw);
    const int64_t width = lineSize;
    if (shape == ShapeType::Line) {
        const int64_t x0 = rect.left, y0 = rect.top;
        int64_t x1 = rect.right, y1 = rect.bottom;
        if (std::llabs(x1 - x0) <= width) x1 = x0;
        if (std::llabs(y1 - y0) <= width) y1 = y0;
        if (width == 1) {
            paintThinLine(x0, y0, x1, y1, out);
        } else {
            // An odd pen is centred on the pixels of the line, an even one on
            // the pixel edge before them, so that it covers exactly its width.
            const double c = width % 2 == 1 ? 0.5 : 0.0;
            paintCapsule(static_cast<double>(x0) + c, static_cast<double>(y0) + c, static_cast<double>(x1) + c,
                         static_cast<double>(y1) + c, static_cast<double>(width) / 2, out);
        }
        return out.touched();
    }
    const Edges e = normalised(rect);
    const auto shrink = static_cast<double>(width / 2);
    strokePath(shape, e.left + shrink, e.top + shrink, e.right - shrink, e.bottom - shrink, width, out);
    return out.touched();
}

values::IntRect fillShape(Image& image, ShapeType shape, const values::IntRect& rect, int32_t lineSize,
                          uint32_t fillRaw, uint32_t outlineRaw) {
    if (shape == ShapeType::Line || !image.hasPixels()) return {};
    const Edges e = normalised(rect);
    if (shape == ShapeType::Rect && lineSize <= 0 && image.depth() <= 4 &&
        clipToImage(image, {static_cast<int32_t>(e.left), static_cast<int32_t>(e.top), static_cast<int32_t>(e.right),
                            static_cast<int32_t>(e.bottom)}) == image.bounds()) {
        fillPackedImage(image, fillRaw);
        return image.bounds();
    }
    SpanWriter brush(image, fillRaw);
    double rx = 0.0, ry = 0.0;
    pathCorners(shape, e.right - e.left, e.bottom - e.top, rx, ry);
    paintArea(makeArea(e.left, e.top, e.right, e.bottom, rx, ry), brush);
    if (lineSize <= 0) return brush.touched();
    SpanWriter pen(image, outlineRaw);
    strokePath(shape, e.left, e.top, e.right, e.bottom, lineSize, pen);
    return unite(brush.touched(), pen.touched());
}

} // namespace kestrel::graphics
