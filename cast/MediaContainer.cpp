/*
 * Finds the movie's media container, checks it and hands out blocks of it. open() runs find(),
 * which sets the source and the byte view, and then validate(), which may ask the user whether to
 * go on. Later getMediaData() calls cut extents out of that view, inflating them where needed. The
 * view points into embedded media or into the mapped file, so blocks given out in place are good
 * only while that source stays open.
 */
#include "cast/MediaContainer.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "cast/CastHost.h"
#include "cast/MediaFormat.h"
#include "platform/EmbeddedMedia.h"
#include "platform/FaultInjection.h"
#include "platform/MediaOverride.h"
#include "platform/Paths.h"
#include "platform/PlatformObject.h"

namespace kestrel::cast {

namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;

// Without a window nobody can answer: a question counts as No.
MessageBoxAnswer ask(std::string_view caption, std::string_view text, MessageBoxButtons buttons) {
    platform::PlatformObject* host = platform::thePlatform;
    if (host == nullptr || host->window() == nullptr) return MessageBoxAnswer::No;
    return host->window()->messageBox(caption, text, buttons);
}

void requestClose() {
    if (platform::thePlatform != nullptr) platform::thePlatform->postClose();
}

// Bytes 01 02 00 00 give 0x201, or 513. Each byte is widened before its shift, so the top one
// never reaches a signed sign bit.
uint32_t readLittle32(const std::uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

} // namespace

// The view is taken before the buffer moves, so this relies on the move keeping the same
// allocation.
MediaData MediaData::ownedBuffer(graphics::PixelBuffer buffer) {
    MediaData data({buffer.data(), buffer.size()});
    data.buffer_ = std::move(buffer);
    return data;
}

bool containerLooksValid(std::span<const std::uint8_t> bytes) {
    // Must come first: the magic comparison and the trailer read below do not check the length
    // themselves.
    if (bytes.size() < kMediaMinimumSize) return false;
    if (!std::equal(kMediaMagic.begin(), kMediaMagic.end(), bytes.begin())) return false;
    return trailerWordPasses(readLittle32(bytes.data() + bytes.size() - kMediaTrailerSize));
}

// Embedded media wins over the command line's file, and that over the movie's own name. When
// nothing opens, the source stays None, but `filePath_` keeps the path tried so that validate()
// can name it.
void MediaContainer::find(const values::String& mediaFileName) {
    close();
    filePath_.clear();
    const std::span<const std::uint8_t> embedded = platform::embeddedMedia();
    if (!embedded.empty()) {
        source_ = Source::Embedded;
        bytes_ = embedded;
        return;
    }
    // A file named on the command line stands in for the movie's own.
    if (const std::filesystem::path& chosen = platform::mediaFileOverride(); !chosen.empty()) {
        filePath_ = chosen;
    } else {
        if (mediaFileName.isEmpty()) return;
        const std::filesystem::path name(std::string(mediaFileName.view()));
        filePath_ = name.is_absolute() ? name : platform::programFolder() / name;
    }
    file_ = platform::MappedFile(filePath_);
    if (!file_.isOpen()) return;
    source_ = Source::File;
    bytes_ = file_.bytes();
}

MediaContainer::Verdict MediaContainer::open(const values::String& mediaFileName, uint32_t expectedMediaSize) {
    find(mediaFileName);
    const Verdict verdict = validate(mediaFileName, expectedMediaSize);
    // This only posts a request to close; control returns, and the caller has to act on the
    // verdict.
    if (verdict == Verdict::Rejected) requestClose();
    return verdict;
}

MediaContainer::Verdict MediaContainer::validate(const values::String& mediaFileName, uint32_t expectedMediaSize) {
    // An expected size of 0 turns off every check, even the one for a missing file. find() has
    // already run, so a container that was found can still be read.
    if (expectedMediaSize == 0) return Verdict::Accepted;
    if (source_ == Source::None) {
        const std::string name =
            platform::mediaFileOverride().empty() ? std::string(mediaFileName.view()) : filePath_.string();
        const std::string text = "Failed to find mediaFile: " + name + "\r\nContinue playback?";
        const MessageBoxAnswer answer = ask("Missing Mediafile", text, MessageBoxButtons::YesNo);
        return answer == MessageBoxAnswer::Yes ? Verdict::Accepted : Verdict::Rejected;
    }
    // A container too short for magic and trailer is as invalid as one
    // whose magic or trailer word is wrong.
    if (!containerLooksValid(bytes_)) {
        // The answer is ignored because the only button is Ok.
        ask("Invalid Mediafile", "Invalid Mediafile.  Application is aborting.", MessageBoxButtons::Ok);
        return Verdict::Rejected;
    }
    // A different size alone is not fatal: 900 bytes where 1000 were expected leads to a question,
    // and Yes accepts the file.
    if (bytes_.size() == expectedMediaSize) return Verdict::Accepted;
    const std::string text = "Mediafile size (" + std::to_string(bytes_.size()) + ") does not match expected size (" +
                             std::to_string(expectedMediaSize) + ")\r\nContinue playback?";
    const MessageBoxAnswer answer = ask("Wrong Mediafile", text, MessageBoxButtons::YesNo);
    return answer == MessageBoxAnswer::Yes ? Verdict::Accepted : Verdict::Rejected;
}

void MediaContainer::close() {
    file_.close();
    bytes_ = {};
    source_ = Source::None;
}

MediaData MediaContainer::getMediaData(uint32_t offset, uint32_t packedSize, int32_t unpackedSize) {
    if (unpackedSize < 1) return {};
    if (source_ == Source::None) return {};
    // The extent must lie inside the container; nothing is read outside it.
    if (uint64_t{offset} + packedSize > bytes_.size() || packedSize == 0) return {};
    const std::span<const std::uint8_t> packed = bytes_.subspan(offset, packedSize);
    const auto unpacked = static_cast<uint32_t>(unpackedSize);
    // An injected fault answers as a block that cannot be read or inflated.
    if (platform::injectedFailure(platform::FaultSite::MediaData)) return {};
    // Equal sizes mark a block stored without compression, which is returned as a view with no
    // copy.
    if (packedSize == unpacked) return MediaData::inPlace(packed);

    graphics::PixelBuffer buffer = graphics::PixelBuffer::allocate(unpacked);
    if (!buffer) {
        // Widened before doubling, since twice a large int32_t would overflow; the purge is
        // followed by just one retry.
        purgeMembers(2 * int64_t{unpackedSize});
        buffer = graphics::PixelBuffer::allocate(unpacked);
        if (!buffer) return {};
    }
    // One-shot inflation into exactly the announced size: a stream that needs
    // more room fails, and so does one that ends short of it.
    uLongf produced = unpacked;
    // `produced` goes in as the buffer's capacity and comes back as the number of bytes written,
    // hence the comparison after the call.
    const int result = ::uncompress(buffer.data(), &produced, packed.data(), packedSize);
    if (result != Z_OK || produced != unpacked) return {};
    return MediaData::ownedBuffer(std::move(buffer));
}

} // namespace kestrel::cast
