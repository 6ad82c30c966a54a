// Whole headless runs of the game recorded and replayed: the replay plays
// the same frames (trace, pictures, GIF and sound alike), and a replay that
// was cut short, made by another version, with other media or damaged says
// so plainly.
#include <gtest/gtest.h>

#include <fstream>

#include "app/GameMovieView.h"
#include "app/Options.h"
#include "app/Shell.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"
#include "platform/Paths.h"
#include "tests/app/RunFolder.h"

namespace kestrel::gametest {
namespace {

// START, a skill, OK; the pen through a rally; the focus lost and back; the
// sound button; Escape (a key and its character).
constexpr char kMatch[] = "4500 down 54 298\n4600 up 54 298\n"
                          "5400 down 175 150\n5450 up 175 150\n"
                          "6000 down 183 217\n6100 up 183 217\n"
                          "6300 move 120 120\n7000 move 60 90\n8000 move 180 200\n9000 move 100 160\n"
                          "9500 blur\n9900 focus\n"
                          "10500 down 118 298\n10600 up 118 298\n"
                          "11000 key escape\n12000 move 30 250\n";

struct RunResult {
    int code = -1;
    std::string stderrText;
};

RunResult runGame(app::Options options) {
    platform::setDataFolder(options.dataDir);
    platform::setEmbeddedMedia(media::embeddedMedia());
    testing::internal::CaptureStderr();
    RunResult r;
    r.code = app::runShell(options, app::makeGameMovie);
    r.stderrText = testing::internal::GetCapturedStderr();
    return r;
}

class ReplayRun : public testing::Test {
  protected:
    ReplayRun() : dir_("replay_run") {
        dir_.write("input.txt", kMatch);
        app::Options o;
        o.headless = true;
        o.input = dir_ / "input.txt";
        o.dataDir = dir_ / "recorded-data";
        o.stopAfterMs = 14000;
        o.record = dir_ / "match.krp";
        o.trace = dir_ / "recorded.jsonl";
        o.gif = dir_ / "recorded.gif";
        o.recordAudio = dir_ / "recorded.wav";
        o.screenshotsAt = {{150, dir_ / "recorded-150.png"}, {300, dir_ / "recorded-300.png"}};
        const RunResult recorded = runGame(o);
        EXPECT_EQ(recorded.code, 0) << recorded.stderrText;
    }

    // A headless replay of `file` with the same outputs, named `name`-*.
    RunResult replay(const std::filesystem::path& file, const std::string& name) {
        app::Options o;
        o.headless = true;
        o.replay = file;
        o.dataDir = dir_ / (name + "-data");
        o.trace = dir_ / (name + ".jsonl");
        o.gif = dir_ / (name + ".gif");
        o.recordAudio = dir_ / (name + ".wav");
        o.screenshotsAt = {{150, dir_ / (name + "-150.png")}, {300, dir_ / (name + "-300.png")}};
        return runGame(o);
    }
    std::string bytes(const std::string& name) const { return dir_.read(name); }
    // The recording with its bytes changed by `edit`, as `name`.
    std::filesystem::path edited(const std::string& name, const std::function<void(std::string&)>& edit) {
        std::string b = bytes("match.krp");
        edit(b);
        dir_.write(name, b);
        return dir_ / name;
    }

    apptest::RunFolder dir_;
};

TEST_F(ReplayRun, AReplayPlaysTheSameFramesPicturesAndSound) {
    const RunResult replayed = replay(dir_ / "match.krp", "replayed");
    ASSERT_EQ(replayed.code, 0) << replayed.stderrText;
    EXPECT_EQ(replayed.stderrText, "");
    ASSERT_GT(bytes("recorded.jsonl").size(), 100000u);
    EXPECT_TRUE(bytes("recorded.jsonl") == bytes("replayed.jsonl"));
    for (const char* output : {".gif", "-150.png", "-300.png", ".wav"})
        EXPECT_TRUE(bytes(std::string("recorded") + output) == bytes(std::string("replayed") + output)) << output;
    // The match was played: the rally frame, the sound button pressed.
    EXPECT_NE(bytes("recorded.jsonl").find("\"frame\":56,"), std::string::npos);
    EXPECT_NE(bytes("recorded.jsonl").find("\"soundon\":0,"), std::string::npos);
    // Compact: well under 100 kB for these 14 s.
    EXPECT_LT(bytes("match.krp").size(), 25000u);
}

TEST_F(ReplayRun, AReplayRecordedAgainIsTheSameReplay) {
    app::Options o;
    o.headless = true;
    o.replay = dir_ / "match.krp";
    o.record = dir_ / "again.krp";
    o.dataDir = dir_ / "again-data";
    ASSERT_EQ(runGame(o).code, 0);
    // The same records; the headers differ in their date and how the run began.
    const std::string first = bytes("match.krp");
    const std::string again = bytes("again.krp");
    EXPECT_TRUE(first.substr(first.find("\n\n")) == again.substr(again.find("\n\n")));
}

TEST_F(ReplayRun, AReplayCutShortPlaysUpToItsEndThenStopsAsAtTheQuitButton) {
    const std::string whole = bytes("match.krp");
    const auto cut = edited("cut.krp", [](std::string& b) { b.resize(b.size() * 2 / 3); });
    const RunResult replayed = replay(cut, "cut");
    EXPECT_EQ(replayed.code, 0);
    EXPECT_NE(replayed.stderrText.find("cut.krp: the replay ends at loop round "), std::string::npos)
        << replayed.stderrText;
    EXPECT_NE(replayed.stderrText.find(", cut short; stopping as at the quit button"), std::string::npos);
    // Every frame up to the cut is the recorded one; the settings were saved as at a quit.
    const std::string trace = bytes("cut.jsonl");
    ASSERT_GT(trace.size(), 1000u);
    const std::string lastLine = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
    EXPECT_TRUE(
        bytes("recorded.jsonl").compare(0, trace.size() - lastLine.size(), trace, 0, trace.size() - lastLine.size()) ==
        0);
    EXPECT_EQ(dir_.read("cut-data/torvikset.txt").size(), std::string("1 1 1 3 0 0").size());
}

TEST_F(ReplayRun, AReplayThatCannotBeUsedIsRefusedBeforeTheRunStarts) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> edit;
        const char* said;
    };
    const auto replaceLine = [](const std::string& key, const std::string& value) {
        return [key, value](std::string& b) {
            const size_t at = b.find("\n" + key + ": ") + 1;
            b.replace(at, b.find('\n', at) - at, key + ": " + value);
        };
    };
    const Case cases[] = {
        {"another version", replaceLine("program", "kestrel 0.2"), "recorded by kestrel 0.2; this is kestrel 0.1"},
        {"other media", replaceLine("media", "0123456789abcdef 42"),
         "recorded with other media (0123456789abcdef 42); this run's media is "},
        {"damaged", [](std::string& b) { b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x5A); },
         "damaged at byte "},
        {"not a replay", [](std::string& b) { b = "1 1 1 3 0 0"; }, "not a replay"},
    };
    for (const Case& c : cases) {
        const RunResult replayed = replay(edited("bad.krp", c.edit), "bad");
        EXPECT_EQ(replayed.code, 2) << c.name;
        EXPECT_NE(replayed.stderrText.find(std::string("kestrel: ") + (dir_ / "bad.krp").string() + ": " + ""),
                  std::string::npos)
            << c.name << ": " << replayed.stderrText;
        EXPECT_NE(replayed.stderrText.find(c.said), std::string::npos) << c.name << ": " << replayed.stderrText;
    }
    const RunResult missing = replay(dir_ / "nothing.krp", "missing");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.stderrText.find("nothing.krp: cannot be read: No such file or directory"), std::string::npos);
}

} // namespace
} // namespace kestrel::gametest
