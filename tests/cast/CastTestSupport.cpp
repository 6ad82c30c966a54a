#include "CastTestSupport.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "cast/MediaFormat.h"
#include "values/String.h"

namespace kestrel::cast::testing {

namespace {

// Appends the low 16 bits, low byte first: 0x1234 becomes 34 12. Higher bits are dropped.
void put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

// compressBound gives the largest size the output can need. compress2 then replaces `size` with
// the bytes really written, and the buffer is cut to that.
Bytes zlibCompress(const Bytes& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes out(size);
    compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9);
    out.resize(size);
    return out;
}

// The unpacked size is taken from the original block in both cases, so an uncompressed block has
// equal packed and unpacked sizes.
Extent ContainerBuilder::add(const Bytes& block, bool compress) {
    return addRaw(compress ? zlibCompress(block) : block, static_cast<int32_t>(block.size()));
}

// `unpackedSize` is recorded without a check, so a caller can store an extent that disagrees with
// its bytes.
Extent ContainerBuilder::addRaw(const Bytes& packed, int32_t unpackedSize) {
    // Offsets count from the start of the finished container, hence the magic size. The extent
    // must be worked out before the insert: after a first block of 100 bytes, the next lies at
    // kMediaMagicSize + 100.
    Extent e{static_cast<uint32_t>(kMediaMagicSize + blocks_.size()), static_cast<uint32_t>(packed.size()),
             unpackedSize};
    blocks_.insert(blocks_.end(), packed.begin(), packed.end());
    return e;
}

// Leaves the builder unchanged, so more blocks can be added and the container built again.
Bytes ContainerBuilder::build() const {
    Bytes out;
    out.reserve(kMediaMinimumSize + blocks_.size());
    for (const uint8_t byte : kMediaMagic)
        out.push_back(byte);
    for (const uint8_t byte : blocks_)
        out.push_back(byte);
    // The checksum covers the blocks only, not the magic. The inner call yields Adler-32's
    // starting value, 1, which is also the sum when there are no blocks.
    const uint32_t sum =
        static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), blocks_.data(), static_cast<uInt>(blocks_.size())));
    put32(out, trailerWordFor(sum));
    return out;
}

// Rounds the row's bits up to whole 32-bit words: 9 pixels at 24 bits are 216 bits, 7 words, 28
// bytes. Width 0 gives 0.
int32_t bmpStride(int32_t width, int32_t bits) { return ((width * bits + 31) / 32) * 4; }

// Writes the layout's fields as given without checking that they agree, so a header can claim 300
// colours over a table of 256.
Bytes makeBmp(const BmpLayout& layout) {
    // Masks follow a 40-byte header as 12 extra bytes, but lie inside a larger one. The colour
    // table thus starts at 14 + 40 + 12 = 66 in the first case, and at 14 + 124 = 138 with a
    // 124-byte header.
    const uint32_t masksAfter = layout.headerSize == 40 && layout.compression == 3 ? 12 : 0;
    const uint32_t tableAt = 14 + layout.headerSize + masksAfter;
    const uint32_t pixelsAt = tableAt + 4 * static_cast<uint32_t>(layout.palette.size());
    Bytes out = {'B', 'M'};
    put32(out, pixelsAt + static_cast<uint32_t>(layout.pixels.size()));
    put32(out, 0);
    put32(out, pixelsAt);
    // The info header, then zeros up to its declared size.
    put32(out, layout.headerSize);
    put32(out, static_cast<uint32_t>(layout.width));
    put32(out, static_cast<uint32_t>(layout.height));
    put16(out, 1);
    put16(out, layout.bitCount);
    put32(out, layout.compression);
    put32(out, static_cast<uint32_t>(layout.pixels.size()));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, layout.coloursUsed);
    put32(out, 0);
    const size_t headerEnd = 14 + layout.headerSize;
    // The fields so far end at byte 54, so masks land there whatever the header size. The loop
    // after this pads up to the table: nothing for a 40-byte header with masks, 72 zeros for a
    // 124-byte one.
    for (uint32_t mask : layout.masks)
        put32(out, mask);
    while (out.size() < headerEnd + masksAfter)
        out.push_back(0);
    // Each entry is blue, green, red and a zero byte.
    for (uint32_t c : layout.palette) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(0);
    }
    out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
    return out;
}

namespace {

// A JPEG of `width` x `height` pixels of `components` samples each in
// `inColours`; `configure` adjusts the compressor after its defaults and
// `fillRow` writes row y.
Bytes compressJpeg(int32_t width, int32_t height, int components, J_COLOR_SPACE inColours,
                   const std::function<void(jpeg_compress_struct&)>& configure,
                   const std::function<void(int32_t y, uint8_t* row)>& fillRow) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, the library allocates one and enlarges it as needed. It belongs to this
    // function afterwards.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = inColours;
    // The defaults depend on in_color_space, so that is set first. `configure` has to come after
    // them, or its settings would be overwritten.
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * static_cast<size_t>(components));
    for (int32_t y = 0; y < height; ++y) {
        fillRow(y, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last data and settles `buffer` and `size`, so neither is read before
    // this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    // jpeg_destroy_compress does not release the output buffer, which came from malloc.
    std::free(buffer);
    return out;
}

} // namespace

// Colours are 0xRRGGBB with the top byte ignored. JPEG is lossy, so decoded pixels only come close
// to them.
Bytes makeJpeg(int32_t width, int32_t height, PixelFunction colourAt, int quality) {
    return compressJpeg(
        width, height, 3, JCS_RGB, [&](jpeg_compress_struct& info) { jpeg_set_quality(&info, quality, TRUE); },
        [&](int32_t y, uint8_t* row) {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = colourAt(x, y);
                row[3 * x] = static_cast<uint8_t>(c >> 16);
                row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(c);
            }
        });
}

// `inkAt` packs cyan in the top byte, then magenta, yellow and black. Kinds other than Plain store
// 255 minus the ink and carry the Adobe marker: pure cyan, 0xFF000000, becomes 0, 255, 255, 255.
Bytes makeCmykJpeg(int32_t width, int32_t height, PixelFunction inkAt, CmykJpeg kind) {
    const bool inverted = kind != CmykJpeg::Plain;
    return compressJpeg(
        width, height, 4, JCS_CMYK,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 95, TRUE);
            jpeg_set_colorspace(&info, kind == CmykJpeg::AdobeYcck ? JCS_YCCK : JCS_CMYK);
            // Must follow jpeg_set_colorspace, which turns the marker on for both CMYK and YCCK;
            // this turns it off again for Plain.
            info.write_Adobe_marker = inverted;
        },
        [&](int32_t y, uint8_t* row) {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t ink = inkAt(x, y);
                for (int i = 0; i < 4; ++i) {
                    const auto amount = static_cast<uint8_t>(ink >> (24 - 8 * i));
                    row[4 * x + i] = inverted ? static_cast<uint8_t>(255 - amount) : amount;
                }
            }
        });
}

// Takes colours as alpha, red, green, blue from the top byte down and hands libpng rows of red,
// green, blue and, if asked for, alpha, with no padding between them.
Bytes makePng(int32_t width, int32_t height, PixelFunction colourAt, bool withAlpha) {
    png_image png;
    // libpng's simplified interface requires the structure to be zeroed before the version is set.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = colourAt(x, y);
            uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * channels)];
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
            if (withAlpha) p[3] = static_cast<uint8_t>(c >> 24);
        }
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports the size needed; the second call writes and
    // updates `size` to the bytes used.
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

namespace {
// giflib's output callback. UserData is the `Bytes` passed to EGifOpen, and returning `count`
// reports that all of it was written.
int writeGif(GifFileType* gif, const GifByteType* data, int count) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}
} // namespace

// The palette may hold at most 256 colours, since the entries are copied into a table of that
// size. A negative `transparentIndex` leaves the control block out.
Bytes makeGif(int32_t width, int32_t height, const std::vector<uint32_t>& palette, int32_t (*indexAt)(int32_t, int32_t),
              int transparentIndex, bool interlaced) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeGif, &error);
    // The table is always full size, with unused entries black, because GIF colour maps need a
    // power-of-two count.
    std::vector<GifColorType> colours(256);
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = {static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                      static_cast<GifByteType>(palette[i])};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // Selects GIF89a, which defines the control extension. It must precede the screen descriptor,
    // which writes the version.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    // The control block applies to the image that follows, so it goes before the image descriptor.
    if (transparentIndex >= 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = transparentIndex;
        GifByteType block[4];
        const size_t n = EGifGCBToExtension(&control, block);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), block);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    auto putRow = [&](int32_t y) {
        for (int32_t x = 0; x < width; ++x)
            line[static_cast<size_t>(x)] = static_cast<GifPixelType>(indexAt(x, y));
        EGifPutLine(gif, line.data(), width);
    };
    // giflib stores lines in the order it receives them, so the interlaced order is made here. For
    // height 10 the passes give rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (interlaced) {
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int32_t y = start[pass]; y < height; y += step[pass])
                putRow(y);
    } else {
        for (int32_t y = 0; y < height; ++y)
            putRow(y);
    }
    // Closing writes the GIF trailer, so `out` is complete only after this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Encodes the LZW stream by hand and never sends a clear code once the table is full.
// `codesAfterFull`, if given, is increased for each string sent that no longer gets an entry; it
// is not reset first. The picture needs at least one pixel, and indices must lie below the clear
// code.
Bytes makeGifWithoutClear(int32_t width, int32_t height, const std::vector<uint32_t>& palette, int colourBits,
                          int32_t (*indexAt)(int32_t, int32_t), bool clearFirst, int* codesAfterFull, int lzwBits) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, static_cast<uint32_t>(width));
    put16(out, static_cast<uint32_t>(height));
    // 0x80 announces a global colour table and the low bits give its size: 3 colour bits write
    // 0x82, meaning 8 entries.
    out.insert(out.end(), {static_cast<uint8_t>(0x80 | (colourBits - 1)), 0, 0});
    for (int i = 0; i < 1 << colourBits; ++i) {
        const uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : 0;
        out.insert(out.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
    out.push_back(0x2C);
    put16(out, 0), put16(out, 0);
    put16(out, static_cast<uint32_t>(width));
    put16(out, static_cast<uint32_t>(height));
    out.push_back(0);

    // LZW: the longest string already in the table is sent as its code, and
    // that string plus the next index becomes the next code while there is
    // room. The code width grows when the next code would not fit.
    const int minimumBits = lzwBits > 0 ? lzwBits : std::max(2, colourBits);
    const int clear = 1 << minimumBits;
    Bytes codes;
    uint32_t held = 0;
    int heldBits = 0;
    int bits = minimumBits + 1;
    // Packs codes from the lowest bit up and emits each full byte. The 3-bit codes 4, 1, 5 make
    // 0x14C: byte 0x4C goes out and one bit stays held.
    auto put = [&](int code) {
        held |= static_cast<uint32_t>(code) << heldBits;
        for (heldBits += bits; heldBits >= 8; heldBits -= 8, held >>= 8)
            codes.push_back(static_cast<uint8_t>(held));
    };
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    // Runs after a code is sent and before `next` is assigned, because a decoder adds its entries
    // one code later. When `next` is 8 and codes are 3 bits wide, the following code takes 4. The
    // limit of 4096 keeps the width at 12.
    auto grow = [&] {
        if (next < 4096 && next >= 1 << bits) ++bits;
    };
    if (clearFirst) put(clear);
    // Holds the code of the string matched so far, or -1 before the first pixel. A single index is
    // its own code.
    int string = -1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int index = indexAt(x, y);
            if (string < 0) {
                string = index;
                continue;
            }
            const auto found = table.find({string, index});
            if (found != table.end()) {
                string = found->second;
                continue;
            }
            put(string);
            grow();
            if (next < 4096)
                table[{string, index}] = next++;
            else if (codesAfterFull != nullptr)
                ++*codesAfterFull;
            string = index;
        }
    // The last string is still pending when the pixels run out. Growing after it matters, as the
    // end code must have the width a decoder expects.
    put(string);
    grow();
    put(clear + 1);
    if (heldBits > 0) codes.push_back(static_cast<uint8_t>(held));

    out.push_back(static_cast<uint8_t>(minimumBits));
    // A sub-block's length is one byte, so the codes are split at 255: 600 bytes become 255, 255
    // and 90.
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), codes.begin() + static_cast<long>(at), codes.begin() + static_cast<long>(at + n));
    }
    // The zero-length block ends the image data and 0x3B ends the file.
    out.insert(out.end(), {0, 0x3B});
    return out;
}

// Makes mono 8-bit PCM. One frame is one byte, so the byte rate equals `rate` and the data size
// equals `frames`.
Bytes makeWav(uint32_t rate, uint32_t frames) {
    Bytes out = {'R', 'I', 'F', 'F'};
    put32(out, 36 + frames);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, rate);
    put32(out, rate);
    put16(out, 1);
    put16(out, 8);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, frames);
    // A square wave around the 8-bit midpoint 128: eight samples of 168, then eight of 88.
    for (uint32_t i = 0; i < frames; ++i)
        out.push_back(static_cast<uint8_t>(128 + ((i / 8) % 2 == 0 ? 40 : -40)));
    // Chunks are padded to an even length; the data size above does not count this byte.
    if (frames % 2 != 0) out.push_back(0);
    return out;
}

// The registration is global, so a second FakeHost alive at the same time would replace this one,
// and destroying either clears it.
FakeHost::FakeHost() { setCastHost(this); }

FakeHost::~FakeHost() {
    // Members are unloaded while the media is still open and this host still registered; the order
    // of these three calls matters.
    table.unloadAll(true);
    media.close();
    setCastHost(nullptr);
    if (!folder.empty()) {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

values::String FakeSpriteRef::toString() { return values::String("(sprite)"); }

// The cast is unchecked: the datum must hold a FakeSpriteRef.
int32_t FakeHost::spriteChannel(const values::Datum& spriteRef) {
    return static_cast<FakeSpriteRef*>(spriteRef.object())->channel();
}

values::Datum FakeHost::newScriptObject(int32_t, int32_t) { return nextScriptObject; }

// Keeps only the address, so an entry may be dereferenced only while its member lives.
void FakeHost::adoptScriptObject(const values::Datum&, Member& member) { adopted.push_back(&member); }

// Records the kind and returns the running count as the sprite, so the first one is 1.
values::Datum FakeHost::createSprite(SpriteKind kind, Member&, const values::Datum&) {
    spritesMade.push_back(kind);
    return values::Datum(static_cast<int32_t>(spritesMade.size()));
}

// The folder is made on first use and kept, so later calls overwrite the same file and reopen it.
void FakeHost::openBytes(const Bytes& container) {
    if (folder.empty()) {
        // The process id and a random number keep test processes running side by side out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("kestrel-cast-host-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    const auto path = folder / "media.kmv";
    // The previous container is closed before its file is overwritten.
    media.close();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened for reading.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
    media.open(values::String(path.string()), 0);
}

TempFolder::TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("kestrel-cast-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Replaces a file of the same name. Any subfolder in `name` must already exist.
std::filesystem::path TempFolder::write(const std::string& name, const Bytes& bytes) const {
    const auto path = path_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A file that cannot be opened yields empty bytes rather than an error.
Bytes readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace kestrel::cast::testing
