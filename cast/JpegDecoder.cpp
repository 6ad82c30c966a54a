// JPEG pictures through libjpeg-turbo, decoded straight into the rows of a
// 24-bit image (blue, green, red bytes). Four-channel pictures (CMYK, or
// YCCK, which the library turns into CMYK) come out of the library as ink
// amounts and are turned into colours here.
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "cast/ImageDecoder.h"

namespace kestrel::cast {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (a stream that ends early, say) are not errors; they go nowhere.
void onMessage(j_common_ptr /*info*/, int /*level*/) {}

// Everything the decode touches lives here, outside the function that calls
// setjmp, so that nothing it changes is lost by the jump back.
struct JpegJob {
    std::span<const std::uint8_t> bytes;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    std::unique_ptr<graphics::Image> image;
    std::vector<JSAMPLE> inkRow;
    const char* failure = nullptr;
};

// One row of ink amounts (C, M, Y, K) to blue, green, red: each channel is
// what its ink and the black leave of white, (255 - C) * (255 - K) / 255 for
// red. Files with the Adobe marker store every amount inverted (255 is no
// ink), which gives those factors as they are; plain files store the amounts.
void inksToColours(const JSAMPLE* inks, std::uint8_t* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, inks += 4, out += 3) {
        unsigned c = inks[0], m = inks[1], y = inks[2], k = inks[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

// Only plain C data on this function's frame: libjpeg leaves it by longjmp.
bool runDecode(JpegJob* job) {
    jpeg_decompress_struct* info = &job->info;
    info->err = jpeg_std_error(&job->errors.base);
    job->errors.base.error_exit = onError;
    job->errors.base.emit_message = onMessage;
    if (setjmp(job->errors.jump) != 0) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, job->bytes.data(), static_cast<unsigned long>(job->bytes.size()));
    jpeg_read_header(info, TRUE);
    if (info->image_width > kMaxDecodedSide || info->image_height > kMaxDecodedSide) {
        job->failure = "picture larger than 4096 pixels on a side";
        jpeg_destroy_decompress(info);
        return false;
    }
    const bool inks = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = inks ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(info);
    job->image = graphics::createImage(static_cast<int32_t>(info->output_width),
                                       static_cast<int32_t>(info->output_height), 24, 0, 0);
    if (job->image == nullptr || !job->image->hasPixels()) {
        job->failure = "out of memory";
        jpeg_destroy_decompress(info);
        return false;
    }
    if (inks) job->inkRow.resize(static_cast<std::size_t>(info->output_width) * 4);
    while (info->output_scanline < info->output_height) {
        std::uint8_t* out = job->image->row(static_cast<int32_t>(info->output_scanline));
        JSAMPROW row = inks ? job->inkRow.data() : out;
        jpeg_read_scanlines(info, &row, 1);
        if (inks) inksToColours(row, out, info->output_width, info->saw_Adobe_marker != 0);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}

} // namespace

std::unique_ptr<graphics::Image> decodeJpeg(std::span<const std::uint8_t> bytes, std::string* reason) {
    auto job = std::make_unique<JpegJob>();
    job->bytes = bytes;
    if (!runDecode(job.get())) {
        if (reason != nullptr)
            *reason = job->failure != nullptr ? job->failure : std::string("JPEG: ") + job->errors.message;
        return nullptr;
    }
    return std::move(job->image);
}

} // namespace kestrel::cast
