/*
 * Converts between rasters and JPEG bytes through libjpeg, and measures a JPEG without decoding
 * it. The two codec helpers hold the C-style error jump, while the public functions around them
 * own the C++ results and turn a false return into an error with the library's message. The length
 * walk does not use libjpeg at all: it follows the markers with bounds-checked reads.
 */
#include "tools/kmvtool/JpegCodec.h"

#include "tools/kmvtool/ByteReader.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace kestrel::kmvtool {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it
// jumps back to the caller's setjmp. Only C structures live between the two.
struct JumpingErrors {
    // Must stay the first member: libjpeg only hands back a pointer to the manager, and the
    // handler casts that to the whole structure.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The text is formatted before the jump, because the landing code destroys the libjpeg object it
// is made from.
void jumpOut(j_common_ptr info) {
    auto* errors = reinterpret_cast<JumpingErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Replaces libjpeg's handler for warnings and trace messages, so nothing reaches stderr and a
// picture that causes only warnings still counts as decoded.
void silence(j_common_ptr, int) {}

// Returns false with the message filled on a libjpeg error.
bool compressInto(const Raster& picture, int quality, unsigned char** out, unsigned long* outSize,
                  JumpingErrors& errors) {
    // Zeroed so that the destroy call in the error branch finds no memory manager if creation
    // itself fails.
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOut;
    errors.manager.emit_message = silence;
    // Created before setjmp, so an error jump does not skip its destructor; the ordinary return
    // releases it.
    std::vector<unsigned char> row(static_cast<std::size_t>(picture.width) * 3);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output and reports its address and size through these pointers; the
    // caller frees it.
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that must be set first, and the settings
    // below must follow or they would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    info.write_JFIF_header = TRUE;
    jpeg_start_compress(&info, TRUE);
    // The library advances next_scanline with each row written, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.at(x, y);
            const auto i = static_cast<std::size_t>(x) * 3;
            row[i] = static_cast<unsigned char>(redOf(p));
            row[i + 1] = static_cast<unsigned char>(greenOf(p));
            row[i + 2] = static_cast<unsigned char>(blueOf(p));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool decompressInto(std::span<const std::uint8_t> bytes, Raster& out, JumpingErrors& errors) {
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOut;
    errors.manager.emit_message = silence;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Set between the two calls on purpose: reading the header picks a default output space, and
    // starting the decompressor fixes it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is known only once decompression has started. The raster belongs to the
    // caller, so it is still released after an error jump.
    out = Raster(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    // The row buffer belongs to libjpeg's pool, so an error jump leaks nothing.
    JSAMPARRAY rows =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 3, 1);
    const unsigned char* row = rows[0];
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < out.width; ++x) {
            const auto i = static_cast<std::size_t>(x) * 3;
            out.at(x, y) = makeArgb(255, row[i], row[i + 1], row[i + 2]);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

Result<std::vector<std::uint8_t>> encodeJpeg(const Raster& picture, int quality) {
    JumpingErrors errors{};
    // Starting from null makes libjpeg allocate the buffer itself.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = compressInto(picture, quality, &buffer, &size, errors);
    std::vector<std::uint8_t> bytes;
    if (ok && buffer != nullptr) bytes.assign(buffer, buffer + size);
    std::free(buffer); // allocated by jpeg_mem_dest
    if (!ok) return Error{std::string("JPEG: ") + errors.message};
    return bytes;
}

Result<Raster> decodeJpeg(std::span<const std::uint8_t> bytes) {
    // A start marker and an end marker alone already take four bytes.
    if (bytes.size() < 4) return Error{"JPEG: too short"};
    JumpingErrors errors{};
    Raster out;
    if (!decompressInto(bytes, out, errors)) return Error{std::string("JPEG: ") + errors.message};
    return out;
}

// Hops from marker to marker, using the segment lengths, until the end-of-image marker. Reads past
// the end and bytes that are not a marker where one is due give 0.
std::size_t jpegFileLength(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::uint8_t a = 0, b = 0;
    if (!in.u8(0, a) || !in.u8(1, b) || a != 0xFF || b != 0xD8) return 0;
    std::size_t at = 2;
    for (;;) {
        std::uint8_t marker = 0;
        if (!in.u8(at, a) || a != 0xFF) return 0;
        // Fill bytes: any number of 0xFF before a marker.
        do {
            ++at;
            if (!in.u8(at, marker)) return 0;
        } while (marker == 0xFF);
        ++at;
        if (marker == 0xD9) return at;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
        std::uint8_t hi = 0, lo = 0;
        if (!in.u8(at, hi) || !in.u8(at + 1, lo)) return 0;
        // The length is big-endian and counts its own two bytes, so less than 2 is invalid. In a
        // file starting FF D8 FF E0 00 10, at is 4 here, the length is 16, and the next marker is
        // looked for at 20.
        const std::size_t length = static_cast<std::size_t>(hi) << 8 | lo;
        if (length < 2 || !in.has(at, length)) return 0;
        at += length;
        if (marker != 0xDA) continue;
        // Entropy-coded data after a start of scan: runs until a marker other
        // than a stuffed zero or a restart marker.
        for (;;) {
            // Returning to the outer loop after each scan lets files with several scans be
            // measured. A pair of 0xFF bytes also leaves this loop, and the outer one skips the
            // fill.
            if (!in.u8(at, a)) return 0;
            if (a != 0xFF) {
                ++at;
                continue;
            }
            if (!in.u8(at + 1, b)) return 0;
            if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) {
                at += 2;
                continue;
            }
            break; // at points at the next marker
        }
    }
}

} // namespace kestrel::kmvtool
