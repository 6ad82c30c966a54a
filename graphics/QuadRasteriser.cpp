#include "graphics/QuadRasteriser.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kestrel::graphics {

namespace {

__extension__ typedef __int128 Wide;

constexpr int64_t kOne = 65536;
constexpr int64_t kMaxStep = int64_t{1} << 30;
constexpr int64_t kMaxPosition = int64_t{1} << 60;

int64_t toFixed(double v) { return static_cast<int64_t>(v * 65536.0); }
// The first whole row or column at or after a 16.16 position.
int64_t ceilFixed(int64_t v) { return (v + kOne - 1) >> 16; }

int64_t clampWide(Wide v, int64_t limit) { return static_cast<int64_t>(std::clamp<Wide>(v, -limit, limit)); }

int64_t narrow(Wide v) {
    return static_cast<int64_t>(
        std::clamp<Wide>(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
}

// One corner in 16.16: destination x, y and the source u, v it shows.
struct Vertex {
    int64_t x, y, u, v;
};

// An edge walked down from its upper end: rows [firstRow, endRow).
struct Edge {
    int64_t firstRow = 0, endRow = 0;
    Vertex top{};
    int64_t dx = 0, du = 0, dv = 0; // 16.16 change per 16.16 unit of y, scaled by 65536
    bool active(int64_t row) const { return row >= firstRow && row < endRow; }
    // x, u and v where the edge (extended beyond its ends if need be) crosses
    // the 16.16 height y.
    void at(int64_t y, int64_t& x, int64_t& u, int64_t& v) const {
        const Wide dy = Wide{y} - top.y;
        x = narrow(top.x + dy * dx / kOne);
        u = narrow(top.u + dy * du / kOne);
        v = narrow(top.v + dy * dv / kOne);
    }
};

Edge makeEdge(Vertex a, Vertex b) {
    Edge e;
    if (a.y == b.y) return e; // horizontal: covers no row
    if (a.y > b.y) std::swap(a, b);
    e.top = a;
    e.firstRow = ceilFixed(a.y);
    e.endRow = ceilFixed(b.y);
    const Wide dy = b.y - a.y;
    e.dx = narrow((Wide{b.x} - a.x) * kOne / dy);
    e.du = narrow((Wide{b.u} - a.u) * kOne / dy);
    e.dv = narrow((Wide{b.v} - a.v) * kOne / dy);
    return e;
}

} // namespace

void drawQuad(const CopyPlan& plan, const Quad& quad) {
    const values::IntRect& s = plan.sampleArea;
    const std::array<Vertex, 4> corners = {
        Vertex{toFixed(quad[0].h), toFixed(quad[0].v), int64_t{s.left} * kOne, int64_t{s.top} * kOne},
        Vertex{toFixed(quad[1].h), toFixed(quad[1].v), int64_t{s.right} * kOne, int64_t{s.top} * kOne},
        Vertex{toFixed(quad[2].h), toFixed(quad[2].v), int64_t{s.right} * kOne, int64_t{s.bottom} * kOne},
        Vertex{toFixed(quad[3].h), toFixed(quad[3].v), int64_t{s.left} * kOne, int64_t{s.bottom} * kOne},
    };
    std::array<Edge, 4> edges;
    int64_t firstRow = std::numeric_limits<int64_t>::max(), endRow = std::numeric_limits<int64_t>::min();
    for (size_t i = 0; i < 4; ++i) {
        edges[i] = makeEdge(corners[i], corners[(i + 1) % 4]);
        if (edges[i].endRow > edges[i].firstRow) {
            firstRow = std::min(firstRow, edges[i].firstRow);
            endRow = std::max(endRow, edges[i].endRow);
        }
    }
    const Image& src = *plan.src;
    const int64_t width = plan.dst->width();
    firstRow = std::max<int64_t>(firstRow, 0);
    endRow = std::min<int64_t>(endRow, plan.dst->height());

    Span span;
    span.sameRow = false;
    for (int64_t row = firstRow; row < endRow; ++row) {
        // The leftmost and rightmost crossings of the row bound the span.
        const Edge* left = nullptr;
        const Edge* right = nullptr;
        int64_t xl = 0, xr = 0;
        for (const Edge& e : edges) {
            if (!e.active(row)) continue;
            int64_t x, u, v;
            e.at(row * kOne, x, u, v);
            if (left == nullptr || x < xl) {
                left = &e;
                xl = x;
            }
            if (right == nullptr || x > xr) {
                right = &e;
                xr = x;
            }
        }
        if (left == nullptr || xr <= xl) continue;
        const int64_t x0 = std::max<int64_t>(ceilFixed(xl), 0), x1 = std::min<int64_t>(ceilFixed(xr), width);
        if (x0 >= x1) continue;

        // Pixels are sampled at their centres, so that a mirrored or turned
        // picture shows every source pixel once.
        int64_t sxl, sul, svl, sxr, sur, svr;
        left->at(row * kOne + kOne / 2, sxl, sul, svl);
        right->at(row * kOne + kOne / 2, sxr, sur, svr);
        if (sxr <= sxl) {
            left->at(row * kOne, sxl, sul, svl);
            right->at(row * kOne, sxr, sur, svr);
        }
        // Steps are held below 2^14 source pixels per pixel and positions below
        // 2^44, so that stepping across any row stays within 64 bits (samples
        // beyond the source rectangle are clamped to it anyway).
        const int64_t du = clampWide((Wide{sur} - sul) * kOne / (sxr - sxl), kMaxStep);
        const int64_t dv = clampWide((Wide{svr} - svl) * kOne / (sxr - sxl), kMaxStep);
        // Source position of pixel x0's centre, then one step per pixel.
        const Wide offset = Wide{x0} * kOne + kOne / 2 - sxl;
        int64_t u = clampWide(sul + offset * du / kOne, kMaxPosition);
        int64_t v = clampWide(svl + offset * dv / kOne, kMaxPosition);

        span.y = static_cast<int32_t>(row);
        span.count = 0;
        auto flush = [&] {
            if (span.count > 0) drawSpanGeneral(plan, span);
            span.count = 0;
        };
        for (int64_t x = x0; x < x1; ++x, u += du, v += dv) {
            const int64_t sx = std::clamp<int64_t>(u >> 16, s.left, int64_t{s.right} - 1);
            const int64_t sy = std::clamp<int64_t>(v >> 16, s.top, int64_t{s.bottom} - 1);
            // Parts of the source rectangle outside the picture are not drawn.
            if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height()) {
                flush();
                continue;
            }
            if (span.count == 0) span.x0 = static_cast<int32_t>(x);
            span.sx[span.count] = static_cast<int32_t>(sx);
            span.sy[span.count] = static_cast<int32_t>(sy);
            if (++span.count == Span::kMax) flush();
        }
        flush();
    }
}

} // namespace kestrel::graphics
