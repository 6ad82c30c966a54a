/*
 * Draws pictures into cairo image surfaces and saves them as PNG, one alone or many on a labelled
 * sheet. writeContactSheet works in two passes: the first places the cells, because the sheet's
 * height must be known before its surface is created, and the second draws checkerboard, picture
 * and labels into them. cells[i] belongs to entries[i], and both passes take their factor from
 * scaleFor, so a picture fits the cell measured for it.
 */
#include "tools/kmvtool/ContactSheet.h"

#include <algorithm>
#include <cairo.h>
#include <memory>

namespace kestrel::kmvtool {
namespace {

// Lets unique_ptr release the surface on every return path, errors included.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

constexpr int kSheetWidth = 1200;
constexpr int kGap = 14;
// Holds two lines of text with baselines 12 and 25 pixels below the picture; change the three
// together.
constexpr int kLabelHeight = 30;

Surface surfaceOf(const Raster& r) {
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.width, r.height));
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < r.height; ++y) {
        // Rows are found through cairo's stride, which may be more than width * 4 bytes.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < r.width; ++x) {
            const std::uint32_t p = r.at(x, y), a = alphaOf(p);
            // Cairo expects colour already multiplied by alpha. Adding 127 rounds to the nearest
            // value: 200 at alpha 128 gives 25727 / 255 = 100. At alpha 0 every colour becomes 0.
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = makeArgb(a, pre(redOf(p)), pre(greenOf(p)), pre(blueOf(p)));
        }
    }
    // The pixels were written without cairo's drawing calls, so it has to be told that they
    // changed.
    cairo_surface_mark_dirty(s.get());
    return s;
}

// The longer side decides: at scale 2 an 80 x 60 picture is drawn at factor 4, as 320 x 240, while
// a 101 x 20 one stays at 2.
int scaleFor(const Raster& r, int scale) { return std::max(r.width, r.height) <= 100 ? scale * 2 : scale; }

} // namespace

Status writeContactSheet(const std::vector<SheetEntry>& entries, int scale, const std::string& pngPath) {
    if (entries.empty()) return Error{"no pictures to draw"};
    // Shelf layout: cells left to right, a new row when the width is used up.
    struct Cell {
        int x, y, w, h;
    };
    std::vector<Cell> cells;
    int x = kGap, y = kGap, rowHeight = 0, sheetWidth = kSheetWidth * scale;
    for (const auto& e : entries) {
        const int s = scaleFor(e.picture, scale);
        const int w = std::max(e.picture.width * s, 150), h = e.picture.height * s + kLabelHeight;
        // The test x > kGap keeps a cell wider than the sheet from leaving an empty row behind. At
        // scale 1, cells 150 wide advance x by 164, so seven fit and the eighth, at x = 1162,
        // wraps.
        if (x + w + kGap > sheetWidth && x > kGap) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        cells.push_back({x, y, w, h});
        x += w + kGap;
        rowHeight = std::max(rowHeight, h);
    }
    // The loop adds a row's height to y only when it wraps, so the last row is added here.
    const int sheetHeight = y + rowHeight + kGap;
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheetWidth, sheetHeight));
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(sheet.get()));
    cairo_set_source_rgb(cr.get(), 0.23, 0.24, 0.27);
    cairo_paint(cr.get());
    cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr.get(), 11);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const Cell& c = cells[i];
        const int s = scaleFor(e.picture, scale);
        const int pw = e.picture.width * s, ph = e.picture.height * s;
        // Checkerboard behind the picture.
        for (int cy = 0; cy < ph; cy += 8)
            for (int cx = 0; cx < pw; cx += 8) {
                const bool dark = ((cx / 8) + (cy / 8)) % 2 == 0;
                cairo_set_source_rgb(cr.get(), dark ? 0.55 : 0.7, dark ? 0.55 : 0.7, dark ? 0.58 : 0.73);
                // std::min trims the last squares, so the board ends exactly at the picture's
                // right and bottom edges.
                cairo_rectangle(cr.get(), c.x + cx, c.y + cy, std::min(8, pw - cx), std::min(8, ph - cy));
                cairo_fill(cr.get());
            }
        Surface picture = surfaceOf(e.picture);
        // The shift and scale are for the picture only; the restore below puts labels and later
        // cells back in sheet coordinates.
        cairo_save(cr.get());
        cairo_translate(cr.get(), c.x, c.y);
        cairo_scale(cr.get(), s, s);
        cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
        // The filter belongs to the source pattern, so it can only be set once the source is.
        // Nearest keeps enlarged pixels sharp.
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
        cairo_paint(cr.get());
        cairo_restore(cr.get());
        cairo_set_source_rgb(cr.get(), 0.95, 0.95, 0.95);
        cairo_move_to(cr.get(), c.x, c.y + ph + 12);
        cairo_show_text(cr.get(), e.title.c_str());
        cairo_set_source_rgb(cr.get(), 0.75, 0.78, 0.82);
        cairo_move_to(cr.get(), c.x, c.y + ph + 25);
        cairo_show_text(cr.get(), e.detail.c_str());
    }
    cairo_surface_flush(sheet.get());
    if (cairo_surface_write_to_png(sheet.get(), pngPath.c_str()) != CAIRO_STATUS_SUCCESS)
        return Error{"cannot write " + pngPath};
    return {};
}

Status writePng(const Raster& picture, const std::string& pngPath) {
    // This surface has an alpha channel, unlike the sheet's RGB24, so transparency reaches the
    // PNG.
    const Surface surface = surfaceOf(picture);
    if (cairo_surface_write_to_png(surface.get(), pngPath.c_str()) != CAIRO_STATUS_SUCCESS)
        return Error{"cannot write " + pngPath};
    return {};
}

} // namespace kestrel::kmvtool
