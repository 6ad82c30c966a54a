// Every member of the game's own container, loaded with the player's readers.
#include <gtest/gtest.h>

#include "CastTestSupport.h"
#include "GameMediaTable.h"
#include "cast/BitmapMember.h"
#include "cast/SoundMember.h"
#include "cast/TextMember.h"
#include "graphics/PixelFormat.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "sound/AudioDevice.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using media::MediaKind;
using values::Datum;

// Builds one member from each row of kMediaMembers with the constructor for its kind, adds it to
// the host's table, loads it and compares the result with the row. The embedded media has to be
// set before the container is opened, since the open is expected to find it there.
TEST(GameMedia, EveryMemberLoads) {
    platform::setEmbeddedMedia(media::embeddedMedia());
    sound::AudioDevice device(std::make_unique<platform::RecordingWaveOutput>(), 22050, true);
    sound::theAudioDevice = &device;
    {
        // The inner block makes the host, with its table and container, go away while the audio
        // device is still alive and still the global one.
        FakeHost host;
        ASSERT_EQ(host.media.open("MyMovie.kmv", media::expectedMediaSize), MediaContainer::Verdict::Accepted);
        ASSERT_EQ(host.media.source(), MediaContainer::Source::Embedded);
        int bitmaps = 0, texts = 0, sounds = 0;
        for (const media::MediaMember& m : media::kMediaMembers) {
            SCOPED_TRACE(m.number);
            const values::String name(m.name);
            Datum member;
            switch (m.kind) {
            case MediaKind::Bitmap:
                member = Datum(new BitmapMember(m.number, 1, m.width, m.height, m.depth, m.regX, m.regY, m.useAlpha, 1,
                                                name, "", m.offset, m.packedSize, m.unpackedSize, m.alphaPackedSize,
                                                m.alphaUnpackedSize, m.useImageDecoder),
                               values::adoptRef);
                break;
            case MediaKind::Text:
                member = Datum(new TextMember(m.number, 1, m.width, m.height, m.color, m.bgColor, name, "", m.offset,
                                              m.packedSize, m.unpackedSize),
                               values::adoptRef);
                break;
            case MediaKind::Sound:
                member = Datum(new SoundMember(m.number, 1, false, name, "", m.offset, m.packedSize, m.unpackedSize),
                               values::adoptRef);
                break;
            }
            ASSERT_TRUE(host.table.addMember(member));
            // A failed load ends the test here, because the checks below read the loaded picture
            // or sound.
            ASSERT_TRUE(memberOf(member)->load());
            if (m.kind == MediaKind::Bitmap) {
                const auto& bitmap = *static_cast<BitmapMember*>(member.object());
                ++bitmaps;
                EXPECT_EQ(bitmap.width(), m.width);
                EXPECT_EQ(bitmap.height(), m.height);
                EXPECT_EQ(bitmap.depth(), m.depth);
                // Only 16-bit pictures have a format that differs from their depth: 565 is
                // expected, in line with FakeHost's use565Flag, which starts as true.
                EXPECT_EQ(bitmap.image()->format(), m.depth == 16 ? graphics::kFormat565 : m.depth);
                EXPECT_EQ(bitmap.image()->useAlpha(), m.useAlpha);
            } else if (m.kind == MediaKind::Text) {
                const auto& text = *static_cast<TextMember*>(member.object());
                ++texts;
                EXPECT_EQ(text.width(), m.width);
                EXPECT_EQ(text.height(), m.height);
                // The constructor was given no depth, so this one comes from the picture that was
                // loaded.
                EXPECT_EQ(text.picture()->depth(), m.depth);
            } else {
                const auto& sound = *static_cast<SoundMember*>(member.object());
                ++sounds;
                ASSERT_NE(sound.decodedSound(), nullptr);
                EXPECT_GT(sound.decodedSound()->sizeBytes(), 0u);
            }
        }
        // Without these counts, a table that lacked one kind would pass with that reader never
        // run.
        EXPECT_GT(bitmaps, 0);
        EXPECT_GT(texts, 0);
        EXPECT_GT(sounds, 0);
        // One entry per row: no row may be lost or share an entry with another.
        EXPECT_EQ(host.table.size(), static_cast<int32_t>(std::size(media::kMediaMembers)));
    }
    // The device is a local of this test, so the global pointer must not outlive it.
    sound::theAudioDevice = nullptr;
    platform::setEmbeddedMedia({});
}

} // namespace
} // namespace kestrel::cast
