/*
 * Runs the whole shell headless through app::runShell and checks what comes out: exit codes, the
 * trace, screenshots, recorded sound, the GIF and the debug log. Each test fills in its Options
 * and passes a factory for the demo movie or for a TestMovie, which notes what reaches it in a
 * Record that the test can share. Output files land in a RunFolder and are read back after
 * runShell has returned, with the small trace and WAV readers defined first. Time is virtual, so
 * the tests can state the milliseconds and frame counts they expect.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <regex>

#include "app/DemoMovie.h"
#include "app/GifWriter.h"
#include "app/Shell.h"
#include "graphics/PngFile.h"
#include "platform/Paths.h"
#include "tests/app/RunFolder.h"
#include "tests/app/TestMovie.h"
#include "values/OutOfMemory.h"

using namespace kestrel;
using apptest::RunFolder;
using apptest::TestMovie;

namespace {

app::Options headlessOptions() {
    app::Options o;
    o.headless = true;
    return o;
}

// The -1 marks a line that did not parse. The pattern accepts digits only, so a parsed value is
// never negative.
struct TraceLine {
    int64_t ms = -1;
    int32_t frame = -1;
};

// The whole line has to match, so text before or after the object makes it malformed. What stands
// inside the vars and sprites brackets is not looked at.
TraceLine parseTrace(const std::string& line) {
    static const std::regex pattern(R"(^\{"ms":(\d+),"frame":(\d+),"vars":\{.*\},"sprites":\[.*\]\}$)");
    std::smatch m;
    TraceLine t;
    if (std::regex_match(line, m, pattern)) {
        t.ms = std::stoll(m[1]);
        t.frame = std::stoi(m[2]);
    }
    return t;
}

// The colour a screen of `depth` bits shows for `rgb`.
uint32_t shown(uint32_t rgb, int32_t depth) {
    // A 16-bit screen keeps 5, 6 and 5 bits of the three channels, so the expected colour makes
    // the same round trip and loses the same low bits.
    return depth == 32 ? rgb : graphics::expand565(graphics::reduce565(rgb)) & 0xFFFFFF;
}

// Keeps the low 24 bits, so whatever colourAt has in the top byte plays no part in the
// comparisons.
uint32_t pngColour(const graphics::Image& png, int32_t x, int32_t y) {
    return graphics::colourAt(png, x, y) & 0xFFFFFF;
}

struct Wav {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    std::string data;
};

// Expects a plain 44-byte header with the data size at offset 40 and does not walk chunks. Bytes
// that are too short or lack the two ids give a Wav of zeros, which then fails the caller's
// channel check. The memcpy calls take the fields in the host's byte order, so the host must be
// little-endian.
Wav readWav(const std::string& bytes) {
    Wav w;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return w;
    std::memcpy(&w.channels, bytes.data() + 22, 2);
    std::memcpy(&w.rate, bytes.data() + 24, 4);
    std::memcpy(&w.bits, bytes.data() + 34, 2);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + 40, 4);
    // When the size is larger than what follows, substr stops at the end of the string.
    w.data = bytes.substr(44, size);
    return w;
}

} // namespace

TEST(HeadlessRun, TracesEveryFrameEntryAndScreenshotsShowTheStage) {
    RunFolder dir("trace");
    auto record = std::make_shared<TestMovie::Record>();
    app::Options o = headlessOptions();
    o.frames = 5;
    o.trace = dir / "trace.jsonl";
    // Frame 3 of 5, so the shot has to be taken during the run and not from the last screen.
    o.screenshotsAt = {{3, dir / "third.png"}};
    ASSERT_EQ(app::runShell(o, apptest::testMovieFactory(record, 30)), 0);

    const auto lines = dir.lines("trace.jsonl");
    ASSERT_EQ(lines.size(), 5u);
    // Starting from 0 holds the first frame to the same interval: it is due 33 ms after the start.
    int64_t lastMs = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TraceLine t = parseTrace(lines[i]);
        EXPECT_EQ(t.frame, static_cast<int32_t>(i + 1)) << lines[i];
        // Tempo 30: a step when 33 ms have passed; the clock's reading
        // fractions may make it the next millisecond.
        EXPECT_GE(t.ms - lastMs, 33) << lines[i];
        EXPECT_LE(t.ms - lastMs, 34) << lines[i];
        lastMs = t.ms;
    }
    // The marker's left and right edges depend on the frame number and come from markerAt; 30 and
    // 40 in the expected text are its top and bottom.
    const values::IntRect m1 = TestMovie::markerAt(1);
    EXPECT_NE(lines[0].find("\"vars\":{\"frameSeen\":1},\"sprites\":[[2,7," + std::to_string(m1.left) + ",30," +
                            std::to_string(m1.right) + ",40,36,128,1]]"),
              std::string::npos)
        << lines[0];
    // The quit after the last frame sent stopMovie.
    EXPECT_EQ(std::count(record->log.begin(), record->log.end(), "stopMovie"), 1);
    EXPECT_EQ(record->framesEntered, 5);

    const auto png = graphics::readPng(dir / "third.png");
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->width(), 240);
    ASSERT_EQ(png->height(), 320);
    const values::IntRect m3 = TestMovie::markerAt(3);
    // Row 34 lies within the marker's rows 30 to 39. One probe is four pixels inside the left edge
    // and one is just outside it, so a marker drawn a pixel too far left fails. The depth option
    // is left at its default, for which the 16-bit colours are expected.
    EXPECT_EQ(pngColour(*png, m3.left + 4, 34), shown(TestMovie::kMarker, 16));
    EXPECT_EQ(pngColour(*png, m3.left - 1, 34), shown(TestMovie::kBackground, 16));
    EXPECT_EQ(pngColour(*png, 0, 0), shown(TestMovie::kBackground, 16));
    EXPECT_EQ(pngColour(*png, 239, 319), shown(TestMovie::kBackground, 16));
}

TEST(HeadlessRun, TheStageIsTurnedOnTheScreenForEachOrientationAndDepth) {
    RunFolder dir("turned");
    for (const int32_t depth : {16, 32}) {
        for (const int32_t orientation : {0, 90, -90}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, orientation " << orientation);
            auto record = std::make_shared<TestMovie::Record>();
            app::Options o = headlessOptions();
            o.depth = depth;
            o.frames = 1;
            o.screenshotsAt = {{1, dir / "shot.png"}};
            ASSERT_EQ(app::runShell(o, apptest::testMovieFactory(record, 30, orientation)), 0);
            const auto png = graphics::readPng(dir / "shot.png");
            ASSERT_NE(png, nullptr);
            // The marker covers stage pixels (l..r-1, 30..39); stage (h, v) is
            // shown at screen (h, v), (W - 1 - v, h) for -90 and (v, H - 1 - h) for 90.
            const values::IntRect m = TestMovie::markerAt(1);
            // Both loops go one pixel past the marker on each side, so its edges are checked as
            // well as its inside.
            for (int32_t v = m.top - 1; v <= m.bottom; ++v) {
                for (int32_t h = m.left - 1; h <= m.right; ++h) {
                    // On a screen of 240 by 320, stage (10, 30) is looked up at (10, 30) for 0, at
                    // (209, 10) for -90 and at (30, 309) for 90.
                    const int32_t x = orientation == 0 ? h : orientation == -90 ? 239 - v : v;
                    const int32_t y = orientation == 0 ? v : orientation == -90 ? h : 319 - h;
                    const bool inMarker = h >= m.left && h < m.right && v >= m.top && v < m.bottom;
                    ASSERT_EQ(pngColour(*png, x, y),
                              shown(inMarker ? TestMovie::kMarker : TestMovie::kBackground, depth))
                        << "stage " << h << "," << v;
                }
            }
        }
    }
}

TEST(HeadlessRun, ScriptedInputReachesTheMovieInOrderWithPenPositionsAndKeyCodes) {
    RunFolder dir("input");
    // The two lines at 9 ms stand after the one at 12 ms, yet their events are expected first:
    // input is played by time, and lines of equal time keep their order in the file.
    dir.write("input.txt", "# pen, then keys\n"
                           "5 down 10 20\n"
                           "5 move 11 21\n"
                           "7 up 12 22\n"
                           "12 key right\n"
                           "9 key space\n"
                           "9 key a\n"
                           "15 key A\n");
    auto record = std::make_shared<TestMovie::Record>();
    app::Options o = headlessOptions();
    o.input = dir / "input.txt";
    // Two frames at tempo 30 last about 66 ms, well past the last input at 15 ms.
    o.frames = 2;
    ASSERT_EQ(app::runShell(o, apptest::testMovieFactory(record, 30, 90)), 0);
    std::vector<std::string> inputs;
    // The log also takes other calls, such as stopMovie; rfind with position 0 tests for the
    // prefix alone.
    for (const auto& e : record->log)
        if (e.rfind("input", 0) == 0) inputs.push_back(e);
    // The key entries repeat 12,22, the place where the pen went up, because keys bring no
    // position of their own.
    const std::vector<std::string> expected = {
        "input 32 10,20 key 0", "input 1000 11,21 key 0", "input 64 12,22 key 0",
        // space: its key down and its character, then the key up
        "input 2048 12,22 key 49", "input 2048 12,22 key 49", "input 4096 12,22 key 49",
        // a letter: only its character (code 0), then the key up
        "input 2048 12,22 key 0", "input 4096 12,22 key 0",
        // the right arrow with the stage turned by 90: the down arrow, no character
        "input 2048 12,22 key 125", "input 4096 12,22 key 125",
        // Shift+a types "A", code 0 like "a"
        "input 2048 12,22 key 0", "input 4096 12,22 key 0"};
    EXPECT_EQ(inputs, expected);
}

TEST(HeadlessRun, TheVirtualClockGivesTheTempoFrameCount) {
    // Tempo 60 gives 1000 / 60 = 16 ms and so 62 steps in a second, not 60. Tempo 30 needs 33 ms,
    // but rounds of 10 ms first see that at 40 ms, which leaves 25 steps.
    struct Case {
        int32_t tempo;
        int32_t stepMs;
        int64_t steps; // in one virtual second
    };
    // A step comes when 1000 / tempo ms (integer division) have passed since
    // the last one, at the first loop round that sees it.
    const Case cases[] = {{30, 1, 30}, {10, 1, 10}, {60, 1, 62}, {30, 10, 25}};
    RunFolder dir("tempo");
    for (const Case& c : cases) {
        auto record = std::make_shared<TestMovie::Record>();
        app::Options o = headlessOptions();
        o.stopAfterMs = 1000;
        o.stepMs = c.stepMs;
        ASSERT_EQ(app::runShell(o, apptest::testMovieFactory(record, c.tempo)), 0);
        // One step of leeway covers a step that falls right on the end of the run, as the 25th of
        // 40 ms does at 1000 ms.
        EXPECT_NEAR(static_cast<double>(record->framesEntered), static_cast<double>(c.steps), 1.0)
            << "tempo " << c.tempo << ", step " << c.stepMs << " ms";
    }
}

TEST(HeadlessRun, NoFramesWhileInTheBackgroundAndAFrameAtOnceOnReturn) {
    RunFolder dir("focus");
    dir.write("input.txt", "100 blur\n600 focus\n");
    auto record = std::make_shared<TestMovie::Record>();
    app::Options o = headlessOptions();
    o.input = dir / "input.txt";
    o.stopAfterMs = 1000;
    o.trace = dir / "trace.jsonl";
    ASSERT_EQ(app::runShell(o, apptest::testMovieFactory(record, 30)), 0);
    std::vector<int64_t> times;
    for (const auto& line : dir.lines("trace.jsonl"))
        times.push_back(parseTrace(line).ms);
    ASSERT_FALSE(times.empty());
    // The blur comes at 100 ms, so the first later time in the trace belongs to the first frame
    // after the return. Its index is also the number of frames entered before the blur.
    const auto resumed = std::find_if(times.begin(), times.end(), [](int64_t t) { return t > 100; });
    ASSERT_NE(resumed, times.end());
    EXPECT_EQ(*resumed, 600) << "the first tick after coming back steps at once";
    EXPECT_EQ(resumed - times.begin(), 3) << "frames at 33, 66 and 99 before going to the background";
    // Both iterators point into the same log, so comparing them shows which entry was noted first.
    const auto deactivated = std::find(record->log.begin(), record->log.end(), "deactiveApplication");
    const auto activated = std::find(record->log.begin(), record->log.end(), "activateApplication");
    EXPECT_TRUE(deactivated != record->log.end() && activated != record->log.end() && deactivated < activated);
}

TEST(HeadlessRun, RecordedSoundLastsTheVirtualTimeAndIsTheSameEveryRun) {
    RunFolder dir("audio");
    std::string first;
    for (const char* name : {"one.wav", "two.wav"}) {
        app::Options o = headlessOptions();
        o.stopAfterMs = 3000; // the demo's ball first bounces at two seconds
        o.recordAudio = dir / name;
        ASSERT_EQ(app::runShell(o, app::makeDemoMovie), 0);
        const Wav wav = readWav(dir.read(name));
        ASSERT_EQ(wav.channels, 2);
        ASSERT_EQ(wav.rate, 22050u);
        ASSERT_EQ(wav.bits, 8);
        // Two channels of one byte each make 44100 bytes a second. Three seconds are 132300 bytes,
        // and the upper bound of 3.01 leaves room for 441 more.
        const double seconds = static_cast<double>(wav.data.size()) / (2.0 * 22050.0);
        EXPECT_GE(seconds, 3.0);
        EXPECT_LE(seconds, 3.01);
        // The samples are unsigned, so silence is 0x80 and not 0; the cast is needed because char
        // may be signed.
        const auto sounding =
            std::count_if(wav.data.begin(), wav.data.end(), [](char b) { return static_cast<uint8_t>(b) != 0x80; });
        EXPECT_GT(sounding, 1000) << "the bounce's blip is in the recording";
        if (first.empty()) {
            first = wav.data;
        } else {
            // Comparing inside EXPECT_TRUE keeps a failure from printing both recordings in full.
            EXPECT_TRUE(first == wav.data) << "two runs recorded different sound";
        }
    }
}

TEST(HeadlessRun, WritesAnAnimatedGifAndScreenshotsEveryNFrames) {
    RunFolder dir("gif");
    app::Options o = headlessOptions();
    o.frames = 12;
    o.gif = dir / "run.gif";
    o.screenshotFolder = dir / "shots";
    o.every = 5;
    ASSERT_EQ(app::runShell(o, app::makeDemoMovie), 0);
    // With every = 5, a run of 12 frames gives shots of frames 5 and 10; the last frame gets none
    // for being last.
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "frame-000005.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "frame-000010.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "frame-000012.png"));

    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir / "run.gif").string().c_str(), &error);
    ASSERT_NE(gif, nullptr);
    // DGifSlurp reads the whole file into SavedImages, on which all the checks below depend.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 240);
    EXPECT_EQ(gif->SHeight, 320);
    // The ball moves every frame: one image per frame step.
    EXPECT_EQ(gif->ImageCount, 12);
    // After the first, images hold only what changed.
    ASSERT_GE(gif->ImageCount, 2);
    // The limit is half the screen, 38400 of 76800 pixels.
    EXPECT_LT(gif->SavedImages[1].ImageDesc.Width * gif->SavedImages[1].ImageDesc.Height, 240 * 320 / 2);
    // Drawn one over the other, the images show the screen as the
    // screenshots do (in the GIF's colours) after frame steps 5 and 10.
    ASSERT_NE(gif->SColorMap, nullptr);
    // The canvas on which the images are laid one over the other. Within this test its name hides
    // the shown() function above.
    std::vector<uint32_t> shown(240 * 320, 0);
    int transparentImages = 0;
    // Image i belongs to frame step i + 1, so ten images reach the second screenshot.
    for (int i = 0; i < gif->ImageCount && i < 10; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        transparentImages += control.TransparentColor != NO_TRANSPARENT_COLOR;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // RasterBits holds only the image's own rectangle and is indexed by its Width. The
                // canvas index uses the screen width of 240 and adds Top and Left.
                const int index = image.RasterBits[y * d.Width + x];
                // A transparent pixel keeps what earlier images drew. Without a transparent colour
                // the field is NO_TRANSPARENT_COLOR, which is -1 and equals no index.
                if (index == control.TransparentColor) continue;
                const GifColorType c = gif->SColorMap->Colors[index];
                shown[static_cast<size_t>((d.Top + y) * 240 + d.Left + x)] =
                    static_cast<uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue);
            }
        // Images 4 and 9 are frame steps 5 and 10, the two that have a screenshot to compare with.
        if (i != 4 && i != 9) continue;
        const auto shot = graphics::readPng(dir / "shots" / (i == 4 ? "frame-000005.png" : "frame-000010.png"));
        ASSERT_TRUE(shot);
        int differ = 0;
        for (int32_t y = 0; y < 320; ++y)
            for (int32_t x = 0; x < 240; ++x) {
                // The palette index depends on the pixel's place as well as its colour, so x and y
                // must be screen positions.
                const uint32_t want = app::gifPaletteColour(app::gifColourIndex(graphics::colourAt(*shot, x, y), x, y));
                differ += shown[static_cast<size_t>(y * 240 + x)] != want;
            }
        EXPECT_EQ(differ, 0) << "image " << i;
    }
    EXPECT_GT(transparentImages, 0) << "no image left its unchanged pixels transparent";
    // Frees the saved images and the colour map too, so nothing taken from gif may be used after
    // this.
    DGifCloseFile(gif, &error);
}

TEST(HeadlessRun, RefusesUnusableInputAndOutputsWithExitCode2) {
    RunFolder dir("refuse");
    // The first line is well formed and the second is not: one bad line is enough to refuse the
    // whole script.
    dir.write("bad.txt", "10 down 1 2\n20 jump\n");
    auto record = std::make_shared<TestMovie::Record>();
    {
        app::Options o = headlessOptions();
        o.input = dir / "bad.txt";
        EXPECT_EQ(app::runShell(o, apptest::testMovieFactory(record, 30)), 2);
    }
    {
        app::Options o = headlessOptions();
        // The test does not create this folder, so the trace file cannot be opened.
        o.trace = dir / "no-such-folder" / "trace.jsonl";
        EXPECT_EQ(app::runShell(o, apptest::testMovieFactory(record, 30)), 2);
    }
    // Both runs were given the same record, so this one check covers them both.
    EXPECT_TRUE(record->log.empty()) << "no movie was made";
}

// The log holds the movie's alert lines only: the shell's own diagnostics go
// to stderr, and only under --debug.
TEST(HeadlessRun, TheDebugLogIsWrittenInTheDataFolderWithoutTheShellsLines) {
    RunFolder dir("datadir");
    platform::setDataFolder(dir / "data");
    auto record = std::make_shared<TestMovie::Record>();
    const auto base = apptest::testMovieFactory(record, 30);
    app::Options o = headlessOptions();
    o.frames = 1;
    // The factory is wrapped so that debugLog is already set when the shell receives the movie.
    // Capturing base by reference works because it outlives the call.
    const int code = app::runShell(o, [&base] {
        app::PlayableMovie playable = base();
        playable.movie->debugLog = true;
        return playable;
    });
    // The data folder is a program-wide setting. It is cleared before the ASSERT below can leave
    // the test, or later tests would write into this folder.
    platform::setDataFolder({});
    EXPECT_EQ(code, 0);
    std::ifstream log(dir / "data" / "debuglog.txt");
    ASSERT_TRUE(log.is_open());
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("first frame"), std::string::npos) << text;
}

namespace {

// A movie whose first frame finds no memory left: in a pool chunk or a text
// buffer (values::outOfMemory), or in operator new, which calls the new
// handler before it gives up.
template <void (*runOut)()> class StarvedMovie final : public TestMovie {
  public:
    using TestMovie::TestMovie;

  protected:
    // The frame number is of no interest; the first frame entered already runs out.
    void enterFrame(int32_t) override { runOut(); }
};

void poolExhausted() { values::outOfMemory(); }
void newFails() {
    // Calls the installed handler as operator new would, without using up real memory. Should the
    // handler return, abort ends the process by a signal and the expected exit code 1 is not met.
    if (std::new_handler handler = std::get_new_handler()) handler();
    std::abort(); // no handler: operator new would throw std::bad_alloc
}

// The way of running out is a template argument, so each instance is a plain function that can be
// passed as the movie factory.
template <void (*runOut)()> app::PlayableMovie starvedMovie() {
    app::PlayableMovie playable;
    auto movie = std::make_unique<StarvedMovie<runOut>>(std::make_shared<TestMovie::Record>(), 30, 0);
    // The view is built from the movie while the local pointer still owns it. Moving the
    // unique_ptr afterwards leaves the movie at the same address, so the order of these two lines
    // matters.
    playable.view = std::make_unique<apptest::TestMovieView>(*movie);
    playable.movie = std::move(movie);
    return playable;
}

} // namespace

TEST(HeadlessRunDeathTest, OutOfMemoryShowsItsMessageAndEndsWithCode1) {
    // In this style the child process starts the test program anew and does not go on from a fork,
    // which is the sounder way when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    app::Options o = headlessOptions();
    o.frames = 3;
    // The process itself has to exit with code 1 and write the text to stderr. If runShell merely
    // returned, even with 1, the check would fail.
    EXPECT_EXIT(app::runShell(o, starvedMovie<poolExhausted>), ::testing::ExitedWithCode(1),
                "message box : out of memory");
    EXPECT_EXIT(app::runShell(o, starvedMovie<newFails>), ::testing::ExitedWithCode(1), "message box : out of memory");
}
