/*
 * Brings picture bytes from memory, a container block or a file to one decoding step, which picks
 * the BMP reader or the picture decoder. Containers and files are only borrowed as byte views, so
 * each source stays alive in its function until decoding is done.
 */
#include "cast/ImageLoading.h"

#include <filesystem>

#include "cast/BmpReader.h"
#include "cast/CastHost.h"
#include "cast/ImageDecoder.h"
#include "platform/MappedFile.h"
#include "cast/MediaContainer.h"
#include "platform/Paths.h"
#include "values/String.h"

namespace kestrel::cast {

namespace {

// What the decoder asks to be freed before its second try.
constexpr int64_t kDecoderPurgeBytes = 1000000;

// An offset of 0 means the part does not occur.
bool contains(std::string_view name, std::string_view part) { return values::String::offsetOf(name, part) != 0; }

// Any failure leads to the purge and second try, not just lack of memory. `reason` counts only
// when the result is null: a successful second try may leave the first one's text in it.
std::unique_ptr<graphics::Image> decodeTwice(std::span<const std::uint8_t> bytes, std::string* reason) {
    if (auto image = decodePicture(bytes, reason)) return image;
    purgeMembers(kDecoderPurgeBytes);
    return decodePicture(bytes, reason);
}

} // namespace

std::unique_ptr<graphics::Image> decodeImage(std::span<const std::uint8_t> bytes, bool useDecoder,
                                             std::string* reason) {
    return useDecoder ? decodeTwice(bytes, reason) : readBmp(bytes, reason);
}

std::unique_ptr<graphics::Image> imageFromContainer(uint32_t offset, uint32_t packedSize, int32_t unpackedSize,
                                                    bool useDecoder) {
    CastHost* host = castHost();
    if (host == nullptr) return nullptr;
    const MediaData data = host->mediaContainer().getMediaData(offset, packedSize, unpackedSize);
    if (!data) return nullptr;
    return decodeImage(data.bytes(), useDecoder);
}

std::unique_ptr<graphics::Image> loadImageFile(std::string_view name, std::string* reason) {
    // The part may stand anywhere in the name and .bmp wins, so "a.bmp.png" goes to the BMP
    // reader.
    const bool bmp = contains(name, ".bmp");
    if (!bmp && !contains(name, ".jpg") && !contains(name, ".png") && !contains(name, ".gif")) {
        if (reason != nullptr) *reason = "not a .bmp, .jpg, .png or .gif file";
        return nullptr;
    }
    const std::filesystem::path given{std::string(name)};
    const std::filesystem::path path = given.is_absolute() ? given : platform::programFolder() / given;
    const platform::MappedFile file(path);
    if (!file.isOpen()) {
        if (reason != nullptr) *reason = "cannot be read";
        return nullptr;
    }
    return decodeImage(file.bytes(), !bmp, reason);
}

} // namespace kestrel::cast
