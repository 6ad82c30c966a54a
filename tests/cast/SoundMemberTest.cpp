// Sound members: decoding for the audio device, playing, and unloading.
#include <gtest/gtest.h>

#include "CastTestSupport.h"
#include "cast/SoundMember.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "sound/AudioDevice.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using values::Datum;
namespace sym = values::sym;

// Loads sounds from a container built in memory, plays them on a device with a recording output,
// and checks when unloading really drops the samples. SetUp records where each WAV lies, opens the
// container and installs the device; members made by sound() then read their bytes through the
// host. The device pointer is global and must be set for playing.
class SoundMemberTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One block is stored and one compressed, with different sample rates; the device below
        // runs at 22050.
        stored_ = builder_.add(makeWav(11025, 1000), false);
        packed_ = builder_.add(makeWav(22050, 3000), true);
        host_.openBytes(builder_.build());
        sound::theAudioDevice = &device_;
    }
    // The global points at device_, so it is cleared before the fixture is destroyed.
    void TearDown() override { sound::theAudioDevice = nullptr; }

    Datum sound(Extent e, bool loop = false, int32_t number = 1) {
        // A stored block may give 0 as its unpacked size.
        const int32_t unpacked = e.packedSize == static_cast<uint32_t>(e.unpackedSize) ? 0 : e.unpackedSize;
        return Datum(new SoundMember(number, 1, loop, "s", "", e.offset, e.packedSize, unpacked), values::adoptRef);
    }
    // Casts without a check: the value must hold a SoundMember.
    static SoundMember& of(const Datum& d) { return *static_cast<SoundMember*>(d.object()); }

    ContainerBuilder builder_;
    Extent stored_, packed_;
    FakeHost host_;
    sound::AudioDevice device_{std::make_unique<platform::RecordingWaveOutput>(), 22050, true};
};

TEST_F(SoundMemberTest, LoadsInTheDeviceFormatAndCountsItsBytes) {
    // Stays unloaded, so its size is that of the object without samples.
    const Datum never = sound(stored_);
    EXPECT_EQ(never.getProp(sym::kSize).toInteger(), static_cast<int32_t>(sizeof(SoundMember)));
    for (const Extent& e : {stored_, packed_}) {
        const Datum member = sound(e);
        ASSERT_TRUE(of(member).load());
        sound::DecodedSound* decoded = of(member).decodedSound();
        ASSERT_NE(decoded, nullptr);
        // The samples are kept in the output format of the device, whatever rate the WAV had.
        EXPECT_TRUE(decoded->format().sameSamples(device_.outputFormat()));
        // A loaded member counts the decoded bytes and both objects.
        EXPECT_EQ(of(member).memorySize(), static_cast<int64_t>(decoded->sizeBytes()) + int64_t{sizeof(SoundMember)} +
                                               int64_t{sizeof(sound::DecodedSound)});
    }
    // Not a sound: stays unloaded.
    const Datum wrong = sound({4, 20, 0});
    EXPECT_EQ(wrong.callv(sym::kPreload).toInteger(), 0);
}

TEST_F(SoundMemberTest, PlayRecordsTheUseAndStartsTheChannel) {
    const Datum member = sound(stored_, true);
    host_.tick = 500;
    // Nothing was loaded before: play loads the sound itself and notes the host's tick as the last
    // use.
    EXPECT_TRUE(of(member).play(3));
    EXPECT_EQ(of(member).lastUse(), 500);
    EXPECT_TRUE(device_.isPlaying(3));
    EXPECT_EQ(member.getProp(sym::kLoop).toInteger(), 1);
    // Unloading while it plays is safe: the channel keeps its own reference.
    EXPECT_TRUE(of(member).unload(false));
    EXPECT_TRUE(device_.isPlaying(3));
    device_.stopChannel(3);
    // The device refuses channel 9, and play passes that on as false.
    EXPECT_FALSE(of(member).play(9));
    // Without a device nothing plays.
    sound::theAudioDevice = nullptr;
    EXPECT_FALSE(of(member).play(1));
}

TEST_F(SoundMemberTest, ModifiedMembersStayAndFileNamesReplaceTheSource) {
    const Datum member = sound(stored_);
    ASSERT_TRUE(of(member).load());
    // Sets the modified flag in spite of the 0, which protects the sound from an unload that is
    // not forced. The unload below still reports 1, so success does not mean that memory was
    // freed.
    member.setProp(sym::kModified, Datum(0));
    EXPECT_EQ(member.callv(sym::kUnload).toInteger(), 1);
    EXPECT_TRUE(of(member).loaded());
    // A new file name unloads (not forced: the modified member keeps its sound)...
    member.setProp(sym::kFilename, Datum(5));
    EXPECT_TRUE(of(member).fileName().isEmpty());
    TempFolder folder;
    const auto path = folder.write("beep.wav", makeWav(8000, 400));
    // The forced unload drops the sound despite the modified flag, so the next load has to read
    // its source again.
    EXPECT_TRUE(of(member).unload(true));
    member.setProp(sym::kFilename, Datum(path.string().c_str()));
    EXPECT_FALSE(of(member).loaded());
    // ...and the next load reads the file.
    ASSERT_TRUE(of(member).load());
    EXPECT_EQ(std::string(member.getProp(sym::kFilename).toString().view()), "\"" + path.string() + "\"");
    member.setProp(sym::kLoop, Datum(2.0));
    EXPECT_TRUE(of(member).loop());
    // A string is accepted as well, and "0" turns looping off.
    member.setProp(sym::kLoop, Datum("0"));
    EXPECT_FALSE(of(member).loop());
}

} // namespace
} // namespace kestrel::cast
