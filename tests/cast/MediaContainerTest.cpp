// Opening and validating the media container, and handing out its blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "CastTestSupport.h"
#include "cast/MediaFormat.h"
#include "graphics/PixelBuffer.h"
#include "platform/EmbeddedMedia.h"
#include "platform/MediaOverride.h"
#include "platform/Paths.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;
using Verdict = MediaContainer::Verdict;

// Opens media containers through MediaContainer::open and reads blocks back with getMediaData.
// ContainerBuilder makes the bytes in memory, and a test then puts them in a temporary file, in
// the program folder or in the embedded slot. The fixture installs a platform object with a fake
// window, so the questions open asks collect in window_.boxes and are answered by window_.answer.
// The platform pointer, the embedded media and the command-line override are process-wide and have
// to be put back after use. The trailer test at the end works on bytes alone and needs no fixture.
class MediaContainerTest : public ::testing::Test {
  protected:
    // The global points into this fixture, so TearDown clears it before the members go away.
    void SetUp() override { platform::thePlatform = &platform_; }
    // Embedded media left set would win over the files that later tests open.
    void TearDown() override {
        platform::thePlatform = nullptr;
        platform::setEmbeddedMedia({});
    }

    // Holds one block stored as it is and one compressed block, so the container has both forms.
    Bytes validContainer() {
        ContainerBuilder builder;
        builder.add(Bytes(100, 7), false);
        builder.add(Bytes(300, 9), true);
        return builder.build();
    }

    // The clock and the window come before platform_ because it is built from them; members are
    // constructed in declaration order and destroyed in reverse.
    platform::ManualClock clock_;
    FakeWindow window_;
    platform::PlatformObject platform_{clock_, &window_};
    TempFolder folder_;
};

// An expected size of 0 turns the checks off, so even a damaged file is accepted silently.
// Otherwise a missing file or a wrong size asks a yes/no question whose answer decides, while bad
// contents are rejected with an Ok box even when the window would answer Yes.
TEST_F(MediaContainerTest, ValidationAsksAndAnswersInOrder) {
    const Bytes valid = validContainer();
    // The two damaged copies keep the valid length, so the size cannot be what rejects them.
    Bytes badMagic = valid;
    badMagic.at(0) = 'X';
    Bytes badTrailer = valid;
    badTrailer.at(badTrailer.size() - 1) ^= 0x40;
    // Splits off the four trailer bytes, inserts one zero and puts the trailer back, which gives a
    // file of size + 1 bytes.
    Bytes longer(valid.begin(), valid.end() - 4);
    longer.push_back(0);
    longer.insert(longer.end(), valid.end() - 4, valid.end());
    // The trailer word of the longer file still passes: only its size is wrong.
    const auto size = static_cast<uint32_t>(valid.size());
    const std::string missingText =
        "Failed to find mediaFile: " + (folder_.path() / "none.kmv").string() + "\r\nContinue playback?";
    const std::string wrongText = "Mediafile size (" + std::to_string(size + 1) + ") does not match expected size (" +
                                  std::to_string(size) + ")\r\nContinue playback?";
    struct Case {
        const char* name;
        const Bytes* file; // null: no file
        // Size passed to open; 0 means no check.
        uint32_t expected;
        MessageBoxAnswer answer;
        Verdict verdict;
        const char* caption; // null: no message box
        std::string text;
    };
    // Three bytes cannot even hold the four-byte trailer. The case expects size 3, so the size
    // agrees and the contents alone cause the rejection.
    const Bytes tiny = {'K', 'M', 'V'};
    const Case cases[] = {
        {"size check off, nothing found", nullptr, 0, MessageBoxAnswer::No, Verdict::Accepted, nullptr, ""},
        {"size check off, damaged file", &badMagic, 0, MessageBoxAnswer::No, Verdict::Accepted, nullptr, ""},
        {"missing, yes", nullptr, size, MessageBoxAnswer::Yes, Verdict::Accepted, "Missing Mediafile", missingText},
        {"missing, no", nullptr, size, MessageBoxAnswer::No, Verdict::Rejected, "Missing Mediafile", missingText},
        {"bad magic", &badMagic, size, MessageBoxAnswer::Yes, Verdict::Rejected, "Invalid Mediafile",
         "Invalid Mediafile.  Application is aborting."},
        {"bad trailer", &badTrailer, size, MessageBoxAnswer::Yes, Verdict::Rejected, "Invalid Mediafile",
         "Invalid Mediafile.  Application is aborting."},
        {"shorter than magic and trailer", &tiny, 3, MessageBoxAnswer::Yes, Verdict::Rejected, "Invalid Mediafile",
         "Invalid Mediafile.  Application is aborting."},
        {"right size", &valid, size, MessageBoxAnswer::No, Verdict::Accepted, nullptr, ""},
        {"one byte longer, yes", &longer, size, MessageBoxAnswer::Yes, Verdict::Accepted, "Wrong Mediafile", wrongText},
        {"one byte longer, no", &longer, size, MessageBoxAnswer::No, Verdict::Rejected, "Wrong Mediafile", wrongText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by the cases, so boxes and close requests of the previous one must
        // not be counted again.
        window_.boxes.clear();
        window_.closeRequests = 0;
        window_.answer = c.answer;
        // none.kmv is not written by any case, so a null file gives a path that does not exist,
        // the same one missingText names.
        const std::string name =
            c.file != nullptr ? folder_.write("media.kmv", *c.file).string() : (folder_.path() / "none.kmv").string();
        MediaContainer media;
        EXPECT_EQ(media.open(values::String(name), c.expected), c.verdict);
        // A rejection asks the window to close exactly once; an accepted container leaves it open,
        // also after a question answered with Yes.
        EXPECT_EQ(window_.closeRequests, c.verdict == Verdict::Rejected ? 1 : 0);
        if (c.caption == nullptr) {
            EXPECT_TRUE(window_.boxes.empty());
            continue;
        }
        // Stops here if there is no box, since the next lines index the first one.
        ASSERT_EQ(window_.boxes.size(), 1u);
        EXPECT_EQ(window_.boxes[0].caption, c.caption);
        EXPECT_EQ(window_.boxes[0].text, c.text);
        // Compares as std::string because comparing two char pointers would compare addresses.
        const bool question = std::string(c.caption) != "Invalid Mediafile";
        EXPECT_EQ(window_.boxes[0].buttons, question ? MessageBoxButtons::YesNo : MessageBoxButtons::Ok);
    }
}

// Both sources exist here and hold different blocks, so the source and the data pointer tell which
// one was taken.
TEST_F(MediaContainerTest, EmbeddedContainerWinsOverTheFile) {
    const Bytes embedded = validContainer();
    ContainerBuilder other;
    other.add(Bytes(10, 1), false);
    const auto path = folder_.write("media.kmv", other.build());
    platform::setEmbeddedMedia(embedded);
    MediaContainer media;
    EXPECT_EQ(media.open(values::String(path.string()), static_cast<uint32_t>(embedded.size())), Verdict::Accepted);
    EXPECT_EQ(media.source(), MediaContainer::Source::Embedded);
    // The same address means the embedded bytes are used without a copy. Their owner must outlive
    // the container, which holds here because embedded is declared before media.
    EXPECT_EQ(media.bytes().data(), embedded.data());
    EXPECT_TRUE(media.filePath().empty());
    EXPECT_TRUE(window_.boxes.empty());
}

TEST_F(MediaContainerTest, AMediaFileFromTheCommandLineStandsInForTheMoviesOwn) {
    const Bytes bytes = validContainer();
    const auto path = folder_.write("chosen.kmv", bytes);
    // Nothing called MyMovie.kmv is written, so open can succeed only by going to the override.
    platform::setMediaFileOverride(path);
    MediaContainer media;
    EXPECT_EQ(media.open(values::String("MyMovie.kmv"), static_cast<uint32_t>(bytes.size())), Verdict::Accepted);
    EXPECT_EQ(media.filePath(), path);
    // Closed first, so that the file is not deleted under an open container.
    media.close();
    std::filesystem::remove(path);
    window_.answer = MessageBoxAnswer::No;
    // The expected size has to be nonzero, as with 0 a missing file is accepted without a
    // question. The message names the override path and not the movie's own name.
    EXPECT_EQ(media.open(values::String("MyMovie.kmv"), 100), Verdict::Rejected);
    ASSERT_EQ(window_.boxes.size(), 1u);
    EXPECT_EQ(window_.boxes[0].text, "Failed to find mediaFile: " + path.string() + "\r\nContinue playback?");
    // The override would otherwise redirect the opens of later tests.
    platform::setMediaFileOverride({});
}

TEST_F(MediaContainerTest, RelativeNamesAreFoundInTheProgramFolder) {
    const Bytes bytes = validContainer();
    // The program folder is shared between runs, so the process id keeps two test processes from
    // using the same file.
    const std::string name = "cast-test-" + std::to_string(::getpid()) + ".kmv";
    const auto path = platform::programFolder() / name;
    {
        // The stream is a temporary: it is flushed and closed at the end of the statement, before
        // open reads the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    MediaContainer media;
    EXPECT_EQ(media.open(values::String(name), static_cast<uint32_t>(bytes.size())), Verdict::Accepted);
    EXPECT_EQ(media.source(), MediaContainer::Source::File);
    EXPECT_EQ(media.filePath(), path);
    EXPECT_EQ(Bytes(media.bytes().begin(), media.bytes().end()), bytes);
    media.close();
    std::filesystem::remove(path);
}

TEST_F(MediaContainerTest, BlocksInPlaceOrInflated) {
    ContainerBuilder builder;
    Bytes stored(64);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<uint8_t>(i * 3);
    // A short repeating pattern compresses well, so the packed size is far from 5000.
    Bytes packed(5000);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<uint8_t>(i % 17);
    const Extent storedAt = builder.add(stored, false);
    const Extent packedAt = builder.add(packed, true);
    // The same intact stream is entered twice with a wrong size: it inflates to 5000 bytes, one
    // fewer than 5001 and one more than 4999.
    const Extent shortStream = builder.addRaw(zlibCompress(packed), 5001);
    const Extent longStream = builder.addRaw(zlibCompress(packed), 4999);
    Bytes damaged = zlibCompress(packed);
    // Inverts a byte in the middle of the stream. The declared size of 5000 stays right, so the
    // damage alone must make the block fail.
    damaged[damaged.size() / 2] ^= 0xFF;
    const Extent damagedAt = builder.addRaw(damaged, 5000);
    const Bytes container = builder.build();
    FakeHost host;
    host.openBytes(container);
    MediaContainer& media = host.media;
    ASSERT_EQ(media.source(), MediaContainer::Source::File);

    // Offsets count from the start of the container. A stored block is a view into the container's
    // bytes and depends on them staying open.
    const MediaData inPlace = media.getMediaData(storedAt.offset, storedAt.packedSize, storedAt.unpackedSize);
    EXPECT_FALSE(inPlace.owned());
    EXPECT_EQ(inPlace.bytes().data(), media.bytes().data() + storedAt.offset);
    EXPECT_EQ(Bytes(inPlace.bytes().begin(), inPlace.bytes().end()), stored);

    // An inflated block has its own buffer, hence owned().
    const MediaData inflated = media.getMediaData(packedAt.offset, packedAt.packedSize, packedAt.unpackedSize);
    EXPECT_TRUE(inflated.owned());
    EXPECT_EQ(Bytes(inflated.bytes().begin(), inflated.bytes().end()), packed);

    struct Bad {
        const char* name;
        uint32_t offset, packed;
        int32_t unpacked;
    };
    const auto size = static_cast<uint32_t>(container.size());
    // The extent at size - 10 with 20 bytes ends 10 bytes past the end. 0xFFFFFFF0 + 0x20 wraps to
    // 0x10 in 32 bits, which would look like a place inside the file if the sum were not guarded.
    const Bad bad[] = {
        {"unpacked size 0", storedAt.offset, 0, 0},
        {"negative unpacked size", storedAt.offset, storedAt.packedSize, -5},
        {"extent past the end", size - 10, 20, 20},
        {"offset past the end", size + 100, 4, 4},
        {"offset wrapping past 4 GiB", 0xFFFFFFF0u, 0x20, 0x20},
        {"stream ends short of the unpacked size", shortStream.offset, shortStream.packedSize, 5001},
        {"stream longer than the unpacked size", longStream.offset, longStream.packedSize, 4999},
        {"damaged stream", damagedAt.offset, damagedAt.packedSize, 5000},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        // A failed read is reported as empty data, not by an exception or a message.
        EXPECT_TRUE(media.getMediaData(b.offset, b.packed, b.unpacked).empty());
    }
    // After closing, an extent that worked before gives empty data. inPlace pointed into the
    // container and must not be read from here on.
    media.close();
    EXPECT_TRUE(media.getMediaData(storedAt.offset, storedAt.packedSize, storedAt.unpackedSize).empty());
}

TEST(MediaContainerFormat, TrailerWordsFromTheSharedConstants) {
    EXPECT_TRUE(trailerWordPasses(trailerWordFor(12345)));
    ContainerBuilder builder;
    builder.add(Bytes(3, 1), false);
    Bytes bytes = builder.build();
    // The untouched container has to pass first, or the zero count below would prove nothing.
    EXPECT_TRUE(containerLooksValid(bytes));
    // Every bit of the word matters to the test; flipping any of the fixed ones fails it.
    int passing = 0;
    for (int bit = 0; bit < 32; ++bit) {
        Bytes flipped = bytes;
        // Bit 13, for example, is bit 5 of the second trailer byte: offset size - 4 + 1, mask
        // 0x20.
        flipped[flipped.size() - 4 + static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(1u << (bit % 8));
        passing += containerLooksValid(flipped) ? 1 : 0;
    }
    EXPECT_EQ(passing, 0);
}

} // namespace
} // namespace kestrel::cast
