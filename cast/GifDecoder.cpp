// GIF pictures through giflib: the first image of the file drawn onto a white
// canvas of the file's screen size (its transparent colour shows the canvas).
// Records are read one by one, so that only that one image is held.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cast/ImageDecoder.h"

namespace kestrel::cast {

namespace {

struct Input {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

int readInput(GifFileType* gif, GifByteType* buffer, int count) {
    auto* input = static_cast<Input*>(gif->UserData);
    const std::size_t left = input->bytes.size() - input->position;
    const std::size_t n = std::min(left, static_cast<std::size_t>(count < 0 ? 0 : count));
    std::memcpy(buffer, input->bytes.data() + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

} // namespace

std::unique_ptr<graphics::Image> decodeGif(std::span<const std::uint8_t> bytes, std::string* reason) {
    auto fail = [&](const char* why) -> std::unique_ptr<graphics::Image> {
        if (reason != nullptr) *reason = why;
        return nullptr;
    };
    Input input{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readInput, &error));
    if (gif == nullptr) return fail("GIF header");
    const int width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0) return fail("GIF screen of no size");
    if (width > kMaxDecodedSide || height > kMaxDecodedSide) return fail("picture larger than 4096 pixels on a side");
    auto image = graphics::createImage(width, height, 24, 0, 0);
    if (image == nullptr || !image->hasPixels()) return fail("out of memory");
    for (int y = 0; y < height; ++y)
        std::memset(image->row(y), 0xFF, static_cast<std::size_t>(width) * 3);

    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return fail("GIF record");
        if (record == TERMINATE_RECORD_TYPE) return fail("GIF without an image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return fail("GIF extension");
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
            while (block != nullptr)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return fail("GIF extension");
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return fail("GIF image descriptor");
        const GifImageDesc& desc = gif->Image;
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr) return fail("GIF without colours");
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > kMaxDecodedSide || desc.Height > kMaxDecodedSide)
            return fail("GIF image of no size or larger than 4096 pixels on a side");
        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        // Interlaced images come in four passes of rows.
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int first = desc.Interlace ? kStart[pass] : 0;
            const int step = desc.Interlace ? kStep[pass] : 1;
            for (int row = first; row < desc.Height; row += step) {
                if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return fail("GIF pixel data");
                const int y = desc.Top + row;
                if (y < 0 || y >= height) continue;
                std::uint8_t* out = image->row(y);
                for (int i = 0; i < desc.Width; ++i) {
                    const int x = desc.Left + i;
                    if (x < 0 || x >= width) continue;
                    const int index = line[static_cast<std::size_t>(i)];
                    if (index == transparent || index >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[index];
                    out[3 * x] = c.Blue;
                    out[3 * x + 1] = c.Green;
                    out[3 * x + 2] = c.Red;
                }
            }
        }
        return image;
    }
}

} // namespace kestrel::cast
