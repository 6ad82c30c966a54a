#pragma once
// The media container: every block of the movie's media in one read-only
// piece, either the container carried inside the program or a file beside it
// mapped into memory. Opening validates it (asking the user where it is
// missing or of the wrong size); members then take their blocks with
// getMediaData(). Main thread only; bytes handed out in place may be read by
// the audio thread for as long as the container stays open.
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/MappedFile.h"
#include "graphics/PixelBuffer.h"
#include "values/String.h"

namespace kestrel::cast {

// One block's bytes: in place in the container (not owned), or an inflated
// buffer that this object owns and frees. Empty when the block could not be had.
class MediaData {
  public:
    MediaData() = default;
    static MediaData inPlace(std::span<const std::uint8_t> bytes) { return MediaData(bytes); }
    static MediaData ownedBuffer(graphics::PixelBuffer buffer);

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    bool owned() const { return static_cast<bool>(buffer_); }
    bool empty() const { return bytes_.empty(); }
    explicit operator bool() const { return !bytes_.empty(); }

  private:
    explicit MediaData(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::span<const std::uint8_t> bytes_;
    graphics::PixelBuffer buffer_;
};

class MediaContainer {
  public:
    enum class Source { None, Embedded, File };
    enum class Verdict { Accepted, Rejected };

    MediaContainer() = default;
    MediaContainer(const MediaContainer&) = delete;
    MediaContainer& operator=(const MediaContainer&) = delete;

    // Finds the container (the embedded one, else the media file named on
    // the command line, else `mediaFileName` in the program's folder unless
    // the name is an absolute path) and validates it
    // against `expectedMediaSize` (0: accepted without any check). A rejected
    // container asks the window to close.
    Verdict open(const values::String& mediaFileName, uint32_t expectedMediaSize);
    // Unmaps a mapped file; in-place bytes handed out before become invalid.
    void close();

    // The bytes of the block at `offset` (from the container's first byte),
    // `packedSize` bytes long in the container, `unpackedSize` bytes after
    // inflation (equal sizes: a stored block, handed out in place). Empty for
    // an unpacked size below 1, no container, an extent outside the
    // container, a stream that does not inflate to exactly the unpacked size,
    // or memory that is not there even after one purge.
    MediaData getMediaData(uint32_t offset, uint32_t packedSize, int32_t unpackedSize);

    Source source() const { return source_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // The file the container was looked for in (empty with an embedded one).
    const std::filesystem::path& filePath() const { return filePath_; }

  private:
    void find(const values::String& mediaFileName);
    Verdict validate(const values::String& mediaFileName, uint32_t expectedMediaSize);

    Source source_ = Source::None;
    std::span<const std::uint8_t> bytes_;
    platform::MappedFile file_;
    std::filesystem::path filePath_;
};

// Whether `bytes` start with the magic and end with a passing trailer word
// (and hold at least both).
bool containerLooksValid(std::span<const std::uint8_t> bytes);

} // namespace kestrel::cast
