/*
 * Fits one line of text into a picture by trying falling pixel sizes, then draws it with FreeType.
 * decodeUtf8 yields the code points, layOut records a pen position for each of them and the bounds
 * of their ink, and renderText turns those bounds into an origin and a baseline. Drawing loads the
 * glyphs a second time and finds their pen positions by index, so both passes must share the face
 * size, the load flags and the code point order.
 */
#include "tools/kmvtool/TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace kestrel::kmvtool {
namespace {

struct Library {
    FT_Library library = nullptr;
    Library() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~Library() {
        if (library) FT_Done_FreeType(library);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

// Declare a Face after its Library. Locals are destroyed in reverse order, and FT_Done_FreeType
// also frees the faces still open, so a Face outliving the library would release its handle a
// second time.
struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// The lead byte tells how many continuation bytes follow, and each of those adds six bits. For the
// bytes C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9. A sequence cut short by the end
// of the text yields the bits gathered so far.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
        ++i;
        for (; extra > 0 && i < text.size(); --extra, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
        out.push_back(cp);
    }
    return out;
}

struct Layout {
    int inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0; // relative to origin and baseline, y down
    std::vector<long> penX;                                   // 26.6 pen position per glyph
};

constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

// Returns false both when a glyph fails to load and when no glyph has ink, as with empty text or
// only spaces. On success penX has exactly one entry per code point, which the drawing loop relies
// on.
bool layOut(FT_Face face, const std::vector<char32_t>& text, Layout& out) {
    long pen = 0;
    FT_UInt previous = 0;
    bool any = false;
    out.penX.clear();
    for (char32_t cp : text) {
        const FT_UInt glyph = FT_Get_Char_Index(face, cp);
        // Glyph index 0 stands for a missing glyph as well as for the start of the line, so
        // neither is kerned with what follows.
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            pen += kern.x;
        }
        if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) return false;
        const FT_GlyphSlot slot = face->glyph;
        out.penX.push_back(pen);
        if (slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
            // Adding 32 rounds the 26.6 pen position to the nearest whole pixel: a pen of 100
            // (about 1.56 pixels) gives 132 >> 6 = 2. The drawing loop must round in the same way,
            // or the ink would stray from the measured bounds.
            const int left = static_cast<int>((pen + 32) >> 6) + slot->bitmap_left;
            const int right = left + static_cast<int>(slot->bitmap.width);
            // FreeType measures bitmap_top upwards from the baseline, while the layout's y runs
            // down.
            const int top = -slot->bitmap_top;
            const int bottom = top + static_cast<int>(slot->bitmap.rows);
            // The first inked glyph sets the bounds outright. Merging it with the initial zeros
            // would stretch the box to the origin and put the centring off.
            if (!any) {
                out.inkLeft = left, out.inkRight = right, out.inkTop = top, out.inkBottom = bottom;
                any = true;
            } else {
                out.inkLeft = std::min(out.inkLeft, left), out.inkRight = std::max(out.inkRight, right);
                out.inkTop = std::min(out.inkTop, top), out.inkBottom = std::max(out.inkBottom, bottom);
            }
        }
        pen += slot->advance.x;
        previous = glyph;
    }
    return any;
}

} // namespace

// An absolute path comes back without a check that the file exists. Other names are tried in the
// folders in order, without descending into subfolders, and an empty string means that none had
// it.
std::string findFont(const std::string& fileName) {
    static const char* const kFolders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype",
                                           "/usr/share/fonts"};
    if (std::filesystem::path(fileName).is_absolute()) return fileName;
    for (const char* folder : kFolders) {
        std::error_code ec;
        const auto candidate = std::filesystem::path(folder) / fileName;
        if (std::filesystem::exists(candidate, ec)) return candidate.string();
    }
    return {};
}

Result<TextPicture> renderText(const std::string& text, const std::string& fontPath, int width, int height,
                               int maxPixelSize) {
    Library lib;
    if (!lib.library) return Error{"FreeType could not start"};
    Face face;
    if (FT_New_Face(lib.library, fontPath.c_str(), 0, &face.face) != 0)
        return Error{"cannot open the font " + fontPath};
    const auto codepoints = decodeUtf8(text);
    Layout layout;
    int size = maxPixelSize;
    // Sizes fall one pixel at a time, so the first that fits is the largest. Breaking out leaves
    // the face set to that size for the drawing below.
    for (; size >= 4; --size) {
        FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(size));
        if (!layOut(face.face, codepoints, layout)) return Error{"the text \"" + text + "\" has no visible glyphs"};
        if (layout.inkRight - layout.inkLeft <= width - 2 && layout.inkBottom - layout.inkTop <= height) break;
    }
    if (size < 4)
        return Error{"the text \"" + text + "\" does not fit " + std::to_string(width) + "x" + std::to_string(height)};

    // Capitals centred vertically; descenders and accents pushed back inside.
    FT_Load_Char(face.face, 'H', kLoadFlags);
    const int capHeight = face.face->glyph->bitmap_top;
    // With a height of 40 and capitals 20 tall the baseline is row 30, leaving 10 rows above and
    // below them. The two corrections that follow cannot undo each other, because the ink is known
    // to be no taller than the picture.
    int baseline = (height + capHeight) / 2;
    if (baseline + layout.inkBottom > height) baseline = height - layout.inkBottom;
    if (baseline + layout.inkTop < 0) baseline = -layout.inkTop;
    // Subtracting inkLeft centres the ink, not the pen origin. For a width of 100 and ink from 2
    // to 62, the origin is 20 - 2 = 18 and the ink starts at column 20.
    const int originX = (width - (layout.inkRight - layout.inkLeft)) / 2 - layout.inkLeft;

    TextPicture out{width, height, size, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 255)};
    std::vector<int> coverage(static_cast<std::size_t>(width * height), 0);
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        if (FT_Load_Char(face.face, codepoints[i], kLoadFlags) != 0) continue;
        const FT_Bitmap& bm = face.face->glyph->bitmap;
        const int left = originX + static_cast<int>((layout.penX[i] + 32) >> 6) + face.face->glyph->bitmap_left;
        const int top = baseline - face.face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                const int x = left + static_cast<int>(c), y = top + static_cast<int>(r);
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                int& cell = coverage[static_cast<std::size_t>(y * width + x)];
                // Neighbouring glyphs can overlap, so their coverage is added up and capped at
                // 255, which keeps the inversion below within a byte.
                cell = std::min(255, cell + bm.buffer[static_cast<std::ptrdiff_t>(r) * bm.pitch + c]);
            }
    }
    for (std::size_t i = 0; i < coverage.size(); ++i)
        out.greys[i] = static_cast<std::uint8_t>(255 - coverage[i]);
    return out;
}

} // namespace kestrel::kmvtool
