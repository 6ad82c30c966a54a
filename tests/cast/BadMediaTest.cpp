// The game's media when it is damaged: container files that cannot be used,
// a container cut short, and member blocks of every kind damaged. Nothing
// crashes; what cannot be read stays unloaded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "CastTestSupport.h"
#include "GameMediaTable.h"
#include "cast/BitmapMember.h"
#include "cast/SoundMember.h"
#include "cast/TextMember.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"
#include "platform/MediaOverride.h"
#include "platform/PlatformObject.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "sound/AudioDevice.h"
#include "tests/PermissionChecks.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using media::MediaKind;
using media::MediaMember;
using platform::MessageBoxAnswer;
using values::Datum;
using Verdict = MediaContainer::Verdict;

// The extents are passed separately from the table entry so that a test can place the same
// member's blocks elsewhere, in a container it built itself. The returned Datum adopts the new
// object's first reference and so owns it.
Datum makeMember(const MediaMember& m, const Extent& main, const Extent& alpha = {}) {
    const values::String name(m.name);
    switch (m.kind) {
    case MediaKind::Bitmap:
        // The constructor takes sizes for the alpha block but no offset for it, so the block has
        // to lie directly behind the picture's, as alphaExtentOf computes it.
        return Datum(new BitmapMember(m.number, 1, m.width, m.height, m.depth, m.regX, m.regY, m.useAlpha, 1, name, "",
                                      main.offset, main.packedSize, main.unpackedSize, alpha.packedSize,
                                      alpha.unpackedSize, m.useImageDecoder),
                     values::adoptRef);
    case MediaKind::Text:
        return Datum(new TextMember(m.number, 1, m.width, m.height, m.color, m.bgColor, name, "", main.offset,
                                    main.packedSize, main.unpackedSize),
                     values::adoptRef);
    case MediaKind::Sound:
        return Datum(new SoundMember(m.number, 1, false, name, "", main.offset, main.packedSize, main.unpackedSize),
                     values::adoptRef);
    }
    // Reached only by a kind that the switch does not list; the caller then gets a void Datum.
    return Datum();
}

Extent extentOf(const MediaMember& m) { return {m.offset, m.packedSize, m.unpackedSize}; }
Extent alphaExtentOf(const MediaMember& m) { return {m.offset + m.packedSize, m.alphaPackedSize, m.alphaUnpackedSize}; }

class BadMediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::thePlatform = &platform_;
        sound::theAudioDevice = &device_;
        // With Yes as the standing answer, a Rejected verdict cannot come from the user declining.
        window_.answer = MessageBoxAnswer::Yes;
        const auto embedded = media::embeddedMedia();
        // A copy of the embedded container that tests may cut without touching the original bytes.
        game_.assign(embedded.begin(), embedded.end());
    }
    void TearDown() override {
        // The embedded media and the file override are set through global functions, so they are
        // cleared here to keep one test's container out of the next.
        platform::setEmbeddedMedia({});
        platform::setMediaFileOverride({});
        sound::theAudioDevice = nullptr;
        platform::thePlatform = nullptr;
    }

    // The block of `extent` in the game's container, inflated.
    Bytes block(const Extent& extent) {
        // The embedded media is set only for this read and cleared again before returning, so a
        // caller has to install its own container after calling block().
        platform::setEmbeddedMedia(game_);
        FakeHost host;
        host.media.open("MyMovie.kmv", 0);
        const MediaData data = host.media.getMediaData(extent.offset, extent.packedSize, extent.unpackedSize);
        platform::setEmbeddedMedia({});
        // The bytes are copied out because the host and the media data are locals that end with
        // this call.
        return Bytes(data.bytes().begin(), data.bytes().end());
    }

    platform::ManualClock clock_;
    FakeWindow window_;
    platform::PlatformObject platform_{clock_, &window_};
    sound::AudioDevice device_{std::make_unique<platform::RecordingWaveOutput>(), 22050, true};
    TempFolder folder_;
    Bytes game_;
};

// The container named on the command line (as --media does), checked
// against the game's size, every question answered yes.
TEST_F(BadMediaTest, ContainerFilesThatCannotBeUsed) {
    // The first seven bytes of the real container, so this file begins correctly and then has
    // nothing more.
    const Bytes magic(game_.begin(), game_.begin() + 7);
    // Cut in the middle of the largest member's block: the trailer word is gone.
    const MediaMember& large = *std::max_element(std::begin(media::kMediaMembers), std::end(media::kMediaMembers),
                                                 [](auto& a, auto& b) { return a.packedSize < b.packedSize; });
    const Bytes cut(game_.begin(), game_.begin() + large.offset + large.packedSize / 2);
    struct Case {
        const char* name;
        std::filesystem::path file;
        Verdict verdict;
        const char* caption;
    };
    std::vector<Case> cases = {
        {"empty", folder_.write("empty.kmv", {}), Verdict::Accepted, "Missing Mediafile"},
        {"seven bytes", folder_.write("seven.kmv", magic), Verdict::Rejected, "Invalid Mediafile"},
        {"cut in a block", folder_.write("cut.kmv", cut), Verdict::Rejected, "Invalid Mediafile"},
        {"a folder", folder_.path(), Verdict::Accepted, "Missing Mediafile"},
    };
    // This file holds the complete game container, which leaves the permission as the only thing
    // that can stop it from being used.
    const auto unreadable = folder_.write("unreadable.kmv", game_);
    ::chmod(unreadable.c_str(), 0);
    // Mode 0 stops a read only where permission checks apply to the process, and a superuser
    // normally passes them, so the test insists that they are in force before adding the case.
    const testsupport::PermissionChecks permissions;
    ASSERT_TRUE(permissions.inForce());
    cases.push_back({"unreadable", unreadable, Verdict::Accepted, "Missing Mediafile"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake window is shared by the cases, so its boxes are cleared first to make the count
        // of one below belong to this case.
        window_.boxes.clear();
        platform::setMediaFileOverride(c.file);
        FakeHost host;
        // The cases split in two: a file that is empty or cannot be read is reported as missing,
        // and the answer Yes goes on without it, while one with wrong contents is rejected in
        // spite of that answer.
        EXPECT_EQ(host.media.open("MyMovie.kmv", media::expectedMediaSize), c.verdict);
        ASSERT_EQ(window_.boxes.size(), 1u);
        EXPECT_EQ(window_.boxes[0].caption, c.caption);
        // Accepted without a container: no member has bytes.
        if (c.verdict == Verdict::Accepted) {
            const MediaMember& first = media::kMediaMembers[0];
            EXPECT_TRUE(host.media.getMediaData(first.offset, first.packedSize, first.unpackedSize).empty());
        }
    }
}

// Cut short but with a trailer word again, answered yes: the members before
// the cut load, the rest stay unloaded.
TEST_F(BadMediaTest, ACutContainerLoadsTheMembersBeforeTheCut) {
    const MediaMember& middle = media::kMediaMembers[std::size(media::kMediaMembers) / 2];
    // Half a packed block past the member's start, so the cut falls inside a picture, sound or
    // text and not on a boundary between two.
    const uint32_t cutAt = middle.offset + middle.packedSize / 2;
    Bytes cut(game_.begin(), game_.begin() + cutAt);
    // The last four bytes of the game's container go back on the end, which carries the file past
    // the check that rejected the plain cut in the test above.
    cut.insert(cut.end(), game_.end() - 4, game_.end());
    platform::setEmbeddedMedia(cut);
    FakeHost host;
    ASSERT_EQ(host.media.open("MyMovie.kmv", media::expectedMediaSize), Verdict::Accepted);
    ASSERT_EQ(window_.boxes.size(), 1u);
    EXPECT_EQ(window_.boxes[0].caption, "Wrong Mediafile");
    int loaded = 0, refused = 0;
    for (const MediaMember& m : media::kMediaMembers) {
        SCOPED_TRACE(m.number);
        const Datum member = makeMember(m, extentOf(m), alphaExtentOf(m));
        ASSERT_TRUE(host.table.addMember(member));
        // Widened to 64 bits before adding, so the sum of three table values cannot wrap and make
        // a member past the cut look complete.
        const uint64_t end = uint64_t{m.offset} + m.packedSize + m.alphaPackedSize;
        // Members sort into three groups. Those that end before the cut must load and those whose
        // main block crosses it must not; one whose main block is whole but whose alpha block
        // crosses the cut is left unchecked.
        if (end <= cutAt) {
            EXPECT_TRUE(memberOf(member)->load());
            ++loaded;
        } else if (m.offset + m.packedSize > cutAt) {
            EXPECT_FALSE(memberOf(member)->load());
            ++refused;
        }
    }
    // Guards against a table or a cut that would leave one of the two groups nearly empty and the
    // loop proving little.
    EXPECT_GT(loaded, 10);
    EXPECT_GT(refused, 10);
}

// One damaged block of each kind, in a container of its own: the member
// does not load (a damaged alpha block leaves the picture without it).
TEST_F(BadMediaTest, DamagedMemberBlocksOfEveryKind) {
    // Returns a reference into the media table, which the cases below keep as pointers. When
    // nothing matches, the failure is recorded and the first entry stands in so that the test can
    // go on.
    auto find = [this](auto&& wanted) -> const MediaMember& {
        for (const MediaMember& m : media::kMediaMembers)
            if (wanted(m)) return m;
        ADD_FAILURE() << "no such member in the game's media";
        return media::kMediaMembers[0];
    };
    auto startsWith = [this](const MediaMember& m, const char* magic) {
        // Sounds of both formats share one kind in the table, so they are told apart by the first
        // four bytes of the inflated block.
        const Bytes b = block(extentOf(m));
        return b.size() >= 4 && std::equal(magic, magic + 4, b.begin());
    };
    const MediaMember& bmp = find([](auto& m) { return m.kind == MediaKind::Bitmap && !m.useImageDecoder; });
    const MediaMember& jpeg = find([](auto& m) { return m.kind == MediaKind::Bitmap && m.alphaPackedSize > 0; });
    const MediaMember& text = find([](auto& m) { return m.kind == MediaKind::Text; });
    const MediaMember& wav = find([&](auto& m) { return m.kind == MediaKind::Sound && startsWith(m, "RIFF"); });
    const MediaMember& ogg = find([&](auto& m) { return m.kind == MediaKind::Sound && startsWith(m, "OggS"); });

    // Two damages: the first bytes (the format's signature and header)
    // overwritten, and the block cut to its first 40 bytes.
    auto overwritten = [](Bytes b) {
        std::fill_n(b.begin(), std::min<size_t>(b.size(), 16), uint8_t{0xA5});
        return b;
    };
    auto cut = [](Bytes b) {
        b.resize(std::min<size_t>(b.size(), 40));
        return b;
    };
    struct Case {
        const char* name;
        const MediaMember* member;
        bool damageAlpha;
        bool loads;
    };
    // The last column is the expected result of load(): only the damaged alpha block still lets
    // its member load, because the picture's own block is intact.
    const Case cases[] = {
        {"bitmap BMP", &bmp, false, false}, {"JPEG", &jpeg, false, false}, {"alpha block", &jpeg, true, true},
        {"text", &text, false, false},      {"WAV", &wav, false, false},   {"Ogg", &ogg, false, false},
    };
    for (const Case& c : cases) {
        for (const bool cutIt : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cutIt ? ", cut" : ", overwritten"));
            const MediaMember& m = *c.member;
            Bytes main = block(extentOf(m));
            Bytes alpha = m.alphaPackedSize > 0 ? block(alphaExtentOf(m)) : Bytes();
            // Exactly one of the two blocks is damaged, and the reference lets the next line
            // replace it in place while the other stays whole.
            Bytes& damaged = c.damageAlpha ? alpha : main;
            damaged = cutIt ? cut(damaged) : overwritten(damaged);
            ContainerBuilder builder;
            // Equal packed and unpacked sizes mark a block that is stored as it is, so the rebuilt
            // container stores it the same way. The damage is done before packing, so it reaches
            // the format's reader and not the inflater.
            const bool compress = m.packedSize != static_cast<uint32_t>(m.unpackedSize);
            // The picture goes in first and the alpha block right after it, since the member finds
            // the alpha block by the end of the picture's.
            const Extent mainAt = builder.add(main, compress);
            const Extent alphaAt = alpha.empty() ? Extent{} : builder.add(alpha, true);
            FakeHost host;
            host.openBytes(builder.build());
            const Datum member = makeMember(m, mainAt, alphaAt);
            ASSERT_TRUE(host.table.addMember(member));
            EXPECT_EQ(memberOf(member)->load(), c.loads);
            if (c.loads) {
                // This cast holds because the only case that loads is the alpha one, and its
                // member is a bitmap.
                const auto& bitmap = *static_cast<BitmapMember*>(member.object());
                EXPECT_EQ(bitmap.width(), m.width);
                EXPECT_EQ(bitmap.height(), m.height);
            }
            host.table.unloadAll(true);
        }
    }
}

} // namespace
} // namespace kestrel::cast
