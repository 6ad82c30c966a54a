// The movie's methods and properties as scripts see them, and the runtime
// functions compiled scripts call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "EngineTestSupport.h"
#include "cast/BitmapMember.h"
#include "cast/SoundMember.h"
#include "engine/RandomNumbers.h"
#include "engine/RuntimeFunctions.h"
#include "engine/SoundSprite.h"
#include "graphics/ImageValue.h"
#include "platform/Alert.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "sound/AudioDevice.h"
#include "values/ColorObject.h"
#include "values/List.h"
#include "values/PointObject.h"
#include "values/RectObject.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"

using namespace kestrel;
using namespace kestrel::enginetest;
using values::Datum;
namespace sym = values::sym;

namespace {

// A period of 0 stops the idle events, so a test can move the clock and step frames without those
// calls mixing in. Opening the movie is left to the tests, because some of them set state such as
// bgColor or the next symbol id first.
class MoviePropertiesTest : public MovieFixture {
  protected:
    MoviePropertiesTest() {
        movie.idleHandlerPeriod = 0;
        movie.rolloverPeriod = 0;
    }
};

} // namespace

TEST_F(MoviePropertiesTest, TheTimerCountsTicksOnFromTheValueSet) {
    movie.open();
    // The result is false although the value is taken, so a false from setProp must not be read as
    // a failure.
    EXPECT_FALSE(movie.setProp(sym::kTimer, Datum(0)));
    EXPECT_EQ(engine::timer(), 0);
    clock.advance(1000);
    // The timer counts sixtieths of a second: 1000 ms * 60 / 1000 = 60 ticks.
    EXPECT_EQ(engine::timer(), 60);
    movie.setProp(sym::kTimer, Datum(100));
    EXPECT_EQ(engine::timer(), 100);
    // Setting the timer leaves the clock alone: it still reads milliseconds, the 10000 it began
    // with plus the 1000 advanced.
    EXPECT_EQ(engine::clock(), 11000);
}

TEST_F(MoviePropertiesTest, MinAndMaxCompareAllTheirArguments) {
    movie.open();
    EXPECT_EQ(call(sym::kMin, {Datum(3), Datum(1.5), Datum(2)}).toFloat(), 1.5);
    EXPECT_EQ(call(sym::kMax, {Datum(3), Datum(1.5), Datum(2)}).toInteger(), 3);
    // With no arguments the answer is the integer 0, not void.
    EXPECT_EQ(call(sym::kMax, {}).toString(), "0");
    EXPECT_EQ(call(sym::kMin, {Datum("b"), Datum("A")}).toString(), "\"A\"");
}

TEST_F(MoviePropertiesTest, RotationTurnsTheStageOnlyByAQuarter) {
    movie.open();
    // Opening leaves the whole stage as the forced area; this frame entry presents it and empties
    // it, which the isEmpty check below relies on.
    movie.goToFrame(1);
    movie.setProp(sym::kRotation, Datum(45));
    EXPECT_EQ(movie.orientation, 0);
    EXPECT_TRUE(movie.forcedRect.isEmpty());
    // Unlike 45, a quarter turn is stored and forces the whole stage, so that the next frame entry
    // presents all of it in the new direction.
    movie.setProp(sym::kRotation, Datum(90));
    EXPECT_EQ(movie.orientation, 90);
    EXPECT_EQ(movie.forcedRect, movie.stageRect);
    // For the 240 x 320 stage H is 320, l and t are 0, r is 240 and b is 320, so the formula gives
    // (0, 320 - 240, 320, 320 - 0).
    movie.goToFrame(2);
    // The whole stage, turned onto the screen: (t, H - r, b, H - l).
    EXPECT_EQ(window.invalidated.back(), (platform::PixelRect{0, 80, 320, 320}));
}

TEST_F(MoviePropertiesTest, PropertiesReadAndSet) {
    // One byte for each of red, green and blue: 0x10, 0x20 and 0x30 read back as 16, 32 and 48.
    movie.bgColor = 0x102030;
    movie.open();
    EXPECT_EQ(movie.getProp(sym::kBgColor).toString(), "rgb( 16, 32, 48 )");
    EXPECT_EQ(movie.getProp(sym::kRect).toString(), "rect(0, 0, 240, 320)");
    EXPECT_EQ(movie.getProp(sym::kWidth).toInteger(), 240);
    EXPECT_EQ(movie.getProp(sym::kHeight).toInteger(), 320);
    // The timer can be set through the movie but reads as void here; its count comes from
    // engine::timer().
    EXPECT_TRUE(movie.getProp(sym::kTimer).isVoid());
    // The objects are compared by address: the property hands out the stage image itself, not a
    // copy, so drawing into it reaches the stage.
    EXPECT_EQ(movie.getProp(sym::kIntImage).object(), movie.stageImage.object());
    EXPECT_EQ(movie.getProp(sym::kImage).getProp(sym::kWidth).toInteger(), 240);

    // Opening marks the whole stage dirty, so the area is emptied first to show that the new
    // background colour is what marks it again.
    movie.dirtyRect = {};
    movie.setProp(sym::kBgColor, values::makeRgb(1, 2, 3));
    EXPECT_EQ(movie.bgColor, 0x010203);
    EXPECT_EQ(movie.dirtyRect, movie.stageRect);
    // A string of digits is taken as a plain colour number, without going through a colour object.
    movie.setProp(sym::kBgColor, Datum("77"));
    EXPECT_EQ(movie.bgColor, 77);

    // Just the first character of the string is kept, and a value that is not a string leaves the
    // delimiter as it was.
    movie.setProp(sym::kItemDelimiter, Datum(";x"));
    EXPECT_EQ(movie.getProp(sym::kItemDelimiter).toString(), "\";\"");
    movie.setProp(sym::kItemDelimiter, Datum(5));
    EXPECT_EQ(movie.itemDelimiter(), ";");
    // The flag is not a plain test for non-zero: 2 leaves it false and 1 turns it on.
    movie.setProp(sym::kExitLock, Datum(2));
    EXPECT_FALSE(movie.exitLock);
    movie.setProp(sym::kExitLock, Datum(1));
    EXPECT_EQ(movie.getProp(sym::kExitLock).toInteger(), 1);
    // The precision reaches the text of float values made outside the movie too: a third is
    // written with two decimals.
    movie.setProp(sym::kFloatPrecision, Datum(2));
    EXPECT_EQ(Datum(1.0 / 3).toString(), "0.33");
    movie.setProp(sym::kIdleHandlerPeriod, Datum(7));
    // Periods are whole numbers, so 8.2 is stored as 8.
    movie.setProp(sym::kRolloverPeriod, Datum(8.2));
    EXPECT_EQ(movie.getProp(sym::kIdleHandlerPeriod).toInteger(), 7);
    EXPECT_EQ(movie.getProp(sym::kRolloverPeriod).toInteger(), 8);
    EXPECT_FALSE(movie.setProp(sym::kSize, Datum(1)));
}

TEST_F(MoviePropertiesTest, RandomGivesOneToNAndTheRawValueBelowOne) {
    movie.open();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(engine::random(1), 1);
    // The draws differ from run to run of the loop, so the range is checked rather than a fixed
    // result.
    for (int i = 0; i < 50; ++i) {
        const int32_t r = engine::random(6);
        EXPECT_TRUE(r >= 1 && r <= 6) << r;
    }
    // The generator is the classic one: seed 1 gives 41, 18467, 6334, 26500,
    // 19169 on every system, and random(0) hands the number out as it is.
    movie.setProp(sym::kRandomSeed, Datum(1));
    for (const int32_t expected : {41, 18467, 6334, 26500, 19169})
        EXPECT_EQ(engine::random(0), expected);
    // Seeding again restarts the sequence, so the next draw is 41 once more and random(11) gives
    // 41 % 11 + 1 = 9.
    movie.setProp(sym::kRandomSeed, Datum(1));
    EXPECT_EQ(engine::random(11), 41 % 11 + 1);
    movie.setProp(sym::kRandomSeed, Datum(-1)); // the seed's 32 bits: 0xFFFFFFFF
    // The classic step, seed * 214013 + 2531011 in 32 bits, gives 2316998 for this seed; its upper
    // 16 bits are 35.
    EXPECT_EQ(engine::random(0), 35);
}

TEST_F(MoviePropertiesTest, SymbolsStringsAndTheOtherValueFunctions) {
    // Set before opening, this is the id the first new name receives; later new names count on
    // from it.
    movie.setNextSymbolId(375);
    movie.open();
    const Datum first = engine::symbol(Datum("brandNew"));
    EXPECT_EQ(static_cast<values::SymbolObject*>(first.object())->id(), 375);
    // Names are matched without regard to case, so this finds the first symbol and uses up no id:
    // the next new name gets 376. Built-in names keep their own ids, such as 187 for exitFrame.
    EXPECT_EQ(static_cast<values::SymbolObject*>(engine::symbol(Datum("BRANDNEW")).object())->id(), 375);
    EXPECT_EQ(static_cast<values::SymbolObject*>(engine::symbol(Datum("another")).object())->id(), 376);
    EXPECT_EQ(static_cast<values::SymbolObject*>(engine::symbol(Datum("exitFrame")).object())->id(), 187);
    // A symbol passes through as the same object, while a number cannot name a symbol and gives
    // void.
    EXPECT_EQ(engine::symbol(first).object(), first.object());
    EXPECT_TRUE(engine::symbol(Datum(3)).isVoid());

    EXPECT_EQ(engine::string(first).toString(), "\"brandNew\"");
    const Datum text("same");
    // A string comes back as the same object, not a copy; other values are turned into their text.
    EXPECT_EQ(engine::string(text).object(), text.object());
    EXPECT_EQ(engine::string(Datum(5)).toString(), "\"5\"");
    EXPECT_EQ(engine::concatValues(Datum(5), Datum("x")).toString(), "\"5x\"");
    EXPECT_EQ(engine::concatValues(Datum("a"), Datum(7)).toString(), "\"a7\"");
    EXPECT_EQ(engine::abs(Datum(-5)).toString(), "5");
    EXPECT_EQ(engine::abs(Datum(-2.5)).toFloat(), 2.5);
    // The smallest 32-bit integer has no positive counterpart, so it comes back unchanged. It is
    // written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(engine::abs(Datum(-2147483647 - 1)).toInteger(), -2147483647 - 1);
    EXPECT_TRUE(engine::abs(Datum("x")).isVoid());
    EXPECT_EQ(engine::point(Datum(1), Datum(2)).toString(), "point(1, 2)");
    // One float coordinate makes both floats, so the integer 1 prints as 1.0000.
    EXPECT_EQ(engine::point(Datum(1), Datum(2.5)).toString(), "point(1.0000, 2.5000)");
}

TEST_F(MoviePropertiesTest, TheValueParserReadsSpritesMembersAndTheMoviesListKind) {
    movie.addBitmap(10, 4, 4, 0xFF0000, "red");
    movie.parsedPropListKind = true;
    movie.open();
    EXPECT_EQ(engine::value(Datum("sprite 4")).toString(), "(sprite 4)");
    EXPECT_EQ(engine::value(Datum("member 10")).toString(), "(member 10 of castLib 1)");
    EXPECT_EQ(engine::value(Datum("member \"red\"")).toString(), "(member 10 of castLib 1)");
    // A number without a member behind it gives void rather than a reference to an empty slot.
    EXPECT_TRUE(engine::value(Datum("member 99")).isVoid());
    // Keys of any kind stay in the array kind of property list.
    EXPECT_EQ(engine::value(Datum("[1: 2]")).toString(), "[1: 2]");
    // The setting is read at each parse, so it can change while the movie is open. The other kind
    // of property list keeps symbol keys and drops the pair whose key is the number 1.
    movie.parsedPropListKind = false;
    EXPECT_EQ(engine::value(Datum("[1: 2, #a: 3]")).toString(), "[#a: 3]");
}

TEST_F(MoviePropertiesTest, PutWritesOneAlertLine) {
    movie.open();
    platform::AlertCapture capture;
    call(sym::kPut, {Datum(1), Datum(2)});
    // Several values are joined into one string, each followed by a space, and that string is
    // written in quotes. A single value keeps its own form, so 42 has none.
    EXPECT_EQ(capture.text(), "-- \"1 2 \"\r\n");
    capture.clear();
    call(sym::kPut, {Datum(42)});
    EXPECT_EQ(capture.text(), "-- 42\r\n");
}

TEST_F(MoviePropertiesTest, NewBitmapTakesTheFirstFreeSlot) {
    movie.addBitmap(1, 2, 2, 0);
    movie.addBitmap(2, 2, 2, 0);
    movie.open();
    const Datum bitmap = values::symbolValue(sym::kBitmap);
    EXPECT_EQ(call(sym::kNew, {bitmap}).toString(), "(member 3 of castLib 1)");
    // A number as the second argument chooses the cast library, and the search for a free slot
    // starts over there.
    EXPECT_EQ(call(sym::kNew, {bitmap, Datum(2)}).toString(), "(member 1 of castLib 2)");
    // A reference to an empty slot asks for exactly that slot, even though 4 to 6 are still free;
    // if the slot is taken the result is void and nothing is replaced.
    EXPECT_EQ(call(sym::kNew, {bitmap, movie.members().memberByNumber(7, 1)}).toString(), "(member 7 of castLib 1)");
    EXPECT_TRUE(call(sym::kNew, {bitmap, movie.members().findMember(2, 1)}).isVoid()); // taken
    // Member number 0 names no slot, so the first free one is used: 4, since 1 to 3 are taken. The
    // string in the next call is passed over in the same way and gives 5.
    EXPECT_EQ(call(sym::kNew, {bitmap, movie.members().memberByNumber(0, 1)}).toString(), "(member 4 of castLib 1)");
    EXPECT_EQ(call(sym::kNew, {bitmap, Datum("x")}).toString(), "(member 5 of castLib 1)");
    const auto* made = static_cast<cast::BitmapMember*>(cast::memberOf(movie.members().findMember(3, 1)));
    EXPECT_EQ(made->depth(), movie.colorDepth);
    // Neither a script nor #bitmap: nothing, the result untouched.
    bool handled = false;
    EXPECT_TRUE(call(sym::kNew, {values::symbolValue(sym::kText)}, &handled).isVoid());
    // The call counts as handled although it made nothing, so a caller must look at the result to
    // tell.
    EXPECT_TRUE(handled);
}

TEST_F(MoviePropertiesTest, NewOnAScriptObjectMakesAnInstance) {
    movie.addMovieScript(5, "parent", {400});
    movie.open();
    const Datum script = cast::memberOf(movie.members().findMember(5, 1))->getProp(sym::kScript);
    ASSERT_EQ(script.typeCode(), sym::kScript);
    EXPECT_EQ(script.toString(), "(script parent)");
    // The script object answers new itself, and the movie's new function reaches the same outcome
    // when given the script. Both make a separate instance instead of handing the script back.
    const Datum instance = script.callv(sym::kNew);
    EXPECT_EQ(instance.typeCode(), sym::kInstance);
    EXPECT_NE(instance.object(), script.object());
    EXPECT_EQ(call(sym::kNew, {script}).typeCode(), sym::kInstance);
    EXPECT_EQ(instance.getProp(sym::kIlk).toString(), "#instance");
    // rfind with position 0 tests for a prefix; the rest of the text is left out of the
    // comparison.
    EXPECT_EQ(std::string(instance.toString().view()).rfind("<offspring ??? 1 ", 0), 0u) << instance.toString().view();
    EXPECT_EQ(script.getProp(sym::kIlk).toString(), "#script");
}

TEST_F(MoviePropertiesTest, ChunkEditsDoNotReachOtherHoldersOfTheString) {
    movie.open();
    Datum text("hello world");
    // Both values hold the same string object at this point, so an edit made in place would show
    // in both.
    const Datum other = text;
    Datum word(sym::kWord), one(1), bye("bye");
    // The arguments are passed as pointers so that the call can write the edited string back into
    // text. The word range is first to last, here 1 to 1, followed by the replacement.
    Datum* args[] = {&text, &word, &one, &one, &bye};
    Datum result;
    EXPECT_TRUE(movie.call(sym::kSetChunk, 5, result, args, false));
    EXPECT_EQ(text.toString(), "\"bye world\"");
    EXPECT_EQ(other.toString(), "\"hello world\"");
    // Too few arguments, or a first argument that is not a string, still count as handled: the
    // call returns true in both cases.
    Datum* tooFew[] = {&text, &word, &one};
    EXPECT_TRUE(movie.call(sym::kGetChunk, 3, result, tooFew, false));
    Datum number(5);
    Datum* notText[] = {&number, &word, &one, &one};
    EXPECT_TRUE(movie.call(sym::kGetChunk, 4, result, notText, false));
}

namespace {

// An 8-bit mono WAV of `samples` samples at 11025 Hz.
std::vector<char> waveFile(uint32_t samples) {
    std::vector<char> bytes;
    const auto text = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    // WAV numbers are little-endian, so the lowest byte goes out first whatever the machine's own
    // order.
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<char>(v));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header - 8 + samples = 36 +
    // samples.
    u32(36 + samples);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(11025);
    // Bytes per second equal samples per second here, because one mono 8-bit sample takes one
    // byte.
    u32(11025);
    u16(1);
    u16(8);
    text("data");
    u32(samples);
    // 8-bit WAV samples are unsigned with silence at 128, so 100 and 156 swing 28 to either side
    // of it.
    for (uint32_t i = 0; i < samples; ++i)
        bytes.push_back(static_cast<char>(i % 2 == 0 ? 100 : 156));
    return bytes;
}

} // namespace

TEST_F(MoviePropertiesTest, PlaySoundStartsSoundMembersAndZeroStopsTheChannel) {
    sound::AudioDevice device(std::make_unique<platform::RecordingWaveOutput>(), 22050, false);
    sound::theAudioDevice = &device;
    // The random suffix keeps test runs that share the temporary directory out of each other's
    // files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("kestrel-engine-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::vector<char> wave = waveFile(11025);
    // The stream is a temporary, so the file is closed, and its data written out, at the end of
    // this statement, before the sound member needs it.
    std::ofstream(folder / "blip.wav", std::ios::binary).write(wave.data(), static_cast<std::streamsize>(wave.size()));
    {
        TestMovie& m = movie;
        m.addMember(Datum(new cast::SoundMember(30, 1, false, values::String("blip"),
                                                values::String((folder / "blip.wav").string().c_str()), 0, 0, 0),
                          values::adoptRef));
        m.addBitmap(10, 2, 2, 0);
        span(1, 1, 60, m.channelCount + 2, {9, 1, 10, 30, 11, 1000});
        m.open();

        // The answer is the shared zero value itself, hence the comparison of objects rather than
        // numbers.
        EXPECT_EQ(engine::playSound(3, Datum(30)).object(), values::zeroValue().object());
        EXPECT_TRUE(device.isPlaying(3));
        engine::playSound(3, Datum(0));
        EXPECT_FALSE(device.isPlaying(3));
        engine::playSound(4, Datum("blip"));
        EXPECT_TRUE(device.isPlaying(4));
        // None of these names a sound: a bitmap member, a float (30.0 is not taken as member 30),
        // an unknown name and a list. Each is passed over without an error.
        for (const Datum& nothing : {Datum(10), Datum(30.0), Datum("nothing"), values::makeList({Datum(30)})})
            engine::playSound(5, nothing);
        EXPECT_FALSE(device.isPlaying(5));

        // The sound channel of the score: sprite channelCount + 2 plays on audio channel 2.
        m.goToFrame(1);
        EXPECT_TRUE(device.isPlaying(2));
    }
    // The device is local to this test while the fixture's movie lives on until after it, so the
    // global pointer must be cleared before the device goes.
    sound::theAudioDevice = nullptr;
    std::filesystem::remove_all(folder);
}
