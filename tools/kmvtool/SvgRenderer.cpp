/*
 * Loads an SVG, draws it onto an in-memory cairo surface and copies the result into a Raster. On
 * the way each pixel is converted from cairo's premultiplied colour to the straight colour a
 * Raster holds. Failures of either library come back as an Error.
 */
#include "tools/kmvtool/SvgRenderer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

namespace kestrel::kmvtool {
namespace {

// These deleters let unique_ptr release the C libraries' objects on every return path.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct HandleDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};

// Divides each colour by its alpha, rounding to nearest: 64 at alpha 128 becomes 128. Alpha 0 has
// no colour to recover, and the limit of 255 covers a channel above its alpha.
std::uint32_t unpremultiply(std::uint32_t p) {
    const std::uint32_t a = alphaOf(p);
    if (a == 0) return 0;
    if (a == 255) return p;
    auto channel = [a](std::uint32_t c) { return std::min(255u, (c * 255u + a / 2) / a); };
    return makeArgb(a, channel(redOf(p)), channel(greenOf(p)), channel(blueOf(p)));
}

} // namespace

Result<Raster> renderSvg(const std::string& path, int width, int height) {
    GError* rawError = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(rsvg_handle_new_from_file(path.c_str(), &rawError));
    std::unique_ptr<GError, ErrorDeleter> error(rawError);
    if (!handle) return Error{"SVG " + path + ": " + (error ? error->message : "cannot be read")};
    rsvg_handle_set_dpi(handle.get(), 96.0);

    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return Error{"cairo: no surface"};
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    // GLib expects an error location to be null on entry.
    rawError = nullptr;
    const bool rendered = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &rawError);
    error.reset(rawError);
    if (!rendered) return Error{"SVG " + path + ": " + (error ? error->message : "cannot be rendered")};
    // Drawing must be finished before the pixels are read directly.
    cairo_surface_flush(surface.get());

    Raster out(width, height);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        // Rows are stride bytes apart, which can exceed width * 4. The format stores native-endian
        // words, so each reads as 0xAARRGGBB.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            out.at(x, y) = unpremultiply(row[x]);
    }
    return out;
}

} // namespace kestrel::kmvtool
