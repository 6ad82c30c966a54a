// The settings file: first run, what is read back, what is written at the
// end, and files that are damaged or not files at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/GameMovieView.h"
#include "game/MemberNames.h"
#include "platform/Alert.h"
#include "platform/FaultInjection.h"
#include "platform/Paths.h"
#include "tests/PermissionChecks.h"
#include "tests/game/GameFixture.h"
#include "values/String.h"

namespace kestrel::gametest {
namespace {

using SettingsTest = GameFixture;

constexpr char kFile[] = "torvikset.txt";

// Plays a little of every screen that shows the settings, then quits.
void playThrough(game::GameMovie& movie) {
    movie.goToFrame(54); // options and totals
    movie.goToFrame(55); // a serve
    movie.goToFrame(56);
    movie.goToFrame(57); // the end of a match
    movie.quit();
}

TEST_F(SettingsTest, AFirstRunWritesTheDefaults) {
    openAt(1);
    EXPECT_EQ(folder.read(kFile), "1 1 1 3 0 0");
    EXPECT_EQ(vars().soundon.toInteger(), 1);
    EXPECT_EQ(vars().level.toInteger(), 1);
    EXPECT_EQ(vars().winpoints.toInteger(), 3);
    EXPECT_EQ(vars().playertotal.toInteger(), 0);
    EXPECT_EQ(vars().scenemember.toString(), Datum(values::String(game::names::kScene1)).toString());
    EXPECT_EQ(movie->floatPrecision(), 2);
}

TEST_F(SettingsTest, StoredSettingsAreUsedAndWrittenBackAtTheEnd) {
    folder.write(kFile, "0 2 2 6 5 7");
    openAt(54);
    EXPECT_EQ(vars().soundon.toInteger(), 0);
    EXPECT_EQ(vars().level.toInteger(), 2);
    EXPECT_EQ(vars().winpoints.toInteger(), 6);
    EXPECT_TRUE(movie->channelIsVisible(32)); // the sound-off mark
    // The options show what was chosen: Normal, the second field, 6 points.
    EXPECT_EQ(memberIn(19), 82);
    EXPECT_EQ(memberIn(18), 86);
    EXPECT_EQ(memberIn(21), 89);
    EXPECT_EQ(memberIn(22), 85);
    EXPECT_EQ(memberIn(24), 112);
    // The totals, with leading zeros: 005 and 007.
    EXPECT_EQ(memberIn(41), 101);
    EXPECT_EQ(memberIn(43), 106);
    EXPECT_EQ(memberIn(46), 108);
    movie->quit();
    EXPECT_EQ(folder.read(kFile), "0 2 2 6 5 7");
}

// A page about to be hidden has the game write its settings as the stop
// would, and the game plays on.
TEST_F(SettingsTest, TheViewWritesWhatTheStopWouldAndTheGamePlaysOn) {
    app::GameMovieView view(*movie);
    folder.write(kFile, "0 2 2 6 5 7");
    EXPECT_FALSE(view.saveSettings()); // not read yet: nothing of its own to write
    EXPECT_EQ(folder.read(kFile), "0 2 2 6 5 7");
    openAt(54);
    vars().level = Datum(3);
    vars().playertotal = Datum(6);
    EXPECT_TRUE(view.saveSettings());
    EXPECT_EQ(folder.read(kFile), "0 3 2 6 6 7");
    movie->goToFrame(55);
    EXPECT_EQ(movie->currentFrame, 55);
    vars().comtotal = Datum(8);
    movie->quit();
    EXPECT_EQ(folder.read(kFile), "0 3 2 6 6 8");
}

TEST_F(SettingsTest, ATotalAbove999IsShownAndSavedAs999) {
    folder.write(kFile, "1 1 1 3 1500 0");
    openAt(54);
    EXPECT_EQ(memberIn(41), 110);
    EXPECT_EQ(memberIn(42), 110);
    EXPECT_EQ(memberIn(43), 110);
    movie->quit();
    EXPECT_EQ(folder.read(kFile), "1 1 1 3 999 0");
}

TEST_F(SettingsTest, AnUnknownSceneKeepsTheFirstAndIsSavedAsOne) {
    folder.write(kFile, "1 3 7 9 0 2");
    openAt(54);
    EXPECT_EQ(memberIn(21), 84); // the first field chosen
    movie->quit();
    EXPECT_EQ(folder.read(kFile), "1 3 1 9 0 2");
}

// Damaged settings: a file that does not hold six whole numbers is read as no
// file (the defaults, written at once); the game plays every screen and
// writes a readable file at the end.
struct Damaged {
    const char* name;
    std::string content;
};

class DamagedSettingsTest : public GameFixture, public ::testing::WithParamInterface<Damaged> {};

TEST_P(DamagedSettingsTest, AreReadAsNoFileAndTheDefaultsAreWritten) {
    folder.write(kFile, GetParam().content);
    openAt(1);
    EXPECT_EQ(folder.read(kFile), "1 1 1 3 0 0");
    for (const Datum* word : {&vars().soundon, &vars().level, &vars().winpoints}) {
        EXPECT_EQ(word->typeCode(), values::sym::kInteger);
    }
    EXPECT_EQ(vars().winpoints.toInteger(), 3);
    EXPECT_EQ(vars().playertotal.typeCode(), values::sym::kInteger);
    EXPECT_EQ(vars().playertotal.toInteger(), 0);
    playThrough(*movie);
    const std::string saved = folder.read(kFile);
    EXPECT_TRUE(saved == "1 1 1 3 1 0" || saved == "1 1 1 3 0 1") << saved;
}

std::string binaryBytes() {
    std::mt19937 random(7);
    std::string bytes(4096, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSettingsTest,
                         ::testing::Values(Damaged{"empty", ""}, Damaged{"blanks", " \n "}, Damaged{"fewWords", "1 2"},
                                           Damaged{"voidWords", "<Void> <Void> 1 <Void> <Void> <Void>"},
                                           Damaged{"fiveWords", "1 1 1 3 0"}, Damaged{"sevenWords", "1 1 1 3 0 0 0"},
                                           Damaged{"lists", "[1,2] [3] 1 [6] 0 0"},
                                           Damaged{"strings", "\"on\" \"x\" 2 \"3\" \"a\" \"b\""},
                                           Damaged{"floats", "1.5 2.25 1 3.5 12.75 0.5"},
                                           Damaged{"aWordNotANumber", "1 1 1 3 five 0"},
                                           Damaged{"tenMegabytes", std::string(10 * 1024 * 1024, '7')},
                                           Damaged{"manyWords",
                                                   [] {
                                                       std::string s;
                                                       for (int i = 0; i < 200000; ++i)
                                                           s += "1 ";
                                                       return s;
                                                   }()},
                                           Damaged{"binary", binaryBytes()}),
                         [](const ::testing::TestParamInfo<Damaged>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, SixWholeNumbersOfAnySizeAreUsedAsTheyAre) {
    struct Case {
        const char* content;
        const char* saved; // after the options screen and a quit
    };
    const Case cases[] = {
        {"1 1 1 3 -5 -120", "1 1 1 3 -5 -120"},
        {"0 2 2 6 5 7\n", "0 2 2 6 5 7"},
        {"  1\t3 2 9 12 4  ", "1 3 2 9 12 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        movie.reset();
        movie = std::make_unique<game::GameMovie>();
        folder.write(kFile, c.content);
        openAt(54);
        movie->quit();
        EXPECT_EQ(folder.read(kFile), c.saved);
    }
}

// A disk that is full when the game saves: the file keeps what it held, and
// the next start reads it as before.
TEST_F(SettingsTest, ASaveOnAFullDiskLeavesTheFileAsItWas) {
    folder.write(kFile, "0 2 2 6 5 7");
    openAt(57); // a match won: the player's total is 6 now
    EXPECT_EQ(vars().playertotal.toInteger(), 6);
    platform::failNthCall(platform::FaultSite::FileWrite, 1, platform::FaultMode::FromThenOn);
    {
        const platform::AlertCapture alerts;
        movie->quit();
        EXPECT_TRUE(alerts.contains("torvikset.txt")) << alerts.text();
    }
    EXPECT_GT(platform::injectedFailures(platform::FaultSite::FileWrite), 0);
    platform::clearFaults();
    EXPECT_EQ(folder.read(kFile), "0 2 2 6 5 7");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "a file was left beside it";

    movie.reset();
    movie = std::make_unique<game::GameMovie>();
    openAt(54);
    EXPECT_EQ(vars().level.toInteger(), 2);
    EXPECT_EQ(vars().playertotal.toInteger(), 5);
    movie->quit();
    EXPECT_EQ(folder.read(kFile), "0 2 2 6 5 7");
}

TEST_F(SettingsTest, AFirstRunOnAFullDiskLeavesNoFile) {
    platform::failNthCall(platform::FaultSite::FileWrite, 1, platform::FaultMode::FromThenOn);
    openAt(1);
    playThrough(*movie);
    platform::clearFaults();
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_EQ(vars().winpoints.toInteger(), 3);
}

TEST_F(SettingsTest, ABigTotalFromTheFileIsCappedOnTheOptionsScreen) {
    folder.write(kFile, "1 1 1 3 99999999999999999999 0");
    openAt(54);
    movie->quit();
    EXPECT_EQ(folder.read(kFile), "1 1 1 3 999 0");
}

TEST_F(SettingsTest, AFolderInThePlaceOfTheFileLeavesTheDefaults) {
    std::filesystem::create_directory(folder / kFile);
    openAt(1);
    EXPECT_EQ(vars().winpoints.toInteger(), 3);
    playThrough(*movie);
    EXPECT_TRUE(std::filesystem::is_directory(folder / kFile));
}

TEST_F(SettingsTest, ADataFolderThatCannotBeMadeLeavesTheDefaults) {
    folder.write("plain-file", "x");
    platform::setDataFolder(folder / "plain-file" / "data");
    openAt(1);
    EXPECT_EQ(vars().soundon.toInteger(), 1);
    EXPECT_EQ(vars().playertotal.toInteger(), 0);
    playThrough(*movie);
    EXPECT_FALSE(std::filesystem::exists(folder / "plain-file" / "data"));
}

TEST_F(SettingsTest, AReadOnlyDataFolderLeavesTheDefaultsAndNoFile) {
    const std::filesystem::path data = folder / "read-only";
    std::filesystem::create_directory(data);
    std::filesystem::permissions(data, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    platform::setDataFolder(data);
    const testsupport::PermissionChecks permissions;
    ASSERT_TRUE(permissions.inForce());
    openAt(1);
    EXPECT_EQ(vars().level.toInteger(), 1);
    EXPECT_EQ(vars().winpoints.toInteger(), 3);
    playThrough(*movie);
    EXPECT_FALSE(std::filesystem::exists(data / kFile));
    EXPECT_TRUE(std::filesystem::is_empty(data));
}

} // namespace
} // namespace kestrel::gametest
