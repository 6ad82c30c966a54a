// Whole runs of the program with the game, headless, with timed input: the
// trace, the settings file and screenshots show what a player would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>

#include "app/GameMovieView.h"
#include "app/Shell.h"
#include "graphics/PngFile.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"
#include "platform/Paths.h"
#include "tests/app/RunFolder.h"

namespace kestrel::gametest {
namespace {

struct TraceSprite {
    int32_t channel, member, left, top, right, bottom, ink, blend, visible;
};

struct TraceEntry {
    int64_t ms = 0;
    int32_t frame = 0;
    std::map<std::string, std::string> vars;
    std::vector<TraceSprite> sprites;

    // A variable as an integer (floats truncated); nothing for null or text.
    std::optional<int64_t> integer(const std::string& name) const {
        const auto it = vars.find(name);
        if (it == vars.end() || it->second == "null" || it->second.front() == '"') return std::nullopt;
        return static_cast<int64_t>(std::stod(it->second));
    }
    int64_t var(const std::string& name) const { return integer(name).value_or(-99999); }
    const TraceSprite* sprite(int32_t channel) const {
        for (const TraceSprite& s : sprites)
            if (s.channel == channel) return &s;
        return nullptr;
    }
    int32_t memberIn(int32_t channel) const {
        const TraceSprite* s = sprite(channel);
        return s != nullptr ? s->member : -1;
    }
};

TraceEntry parseTraceLine(const std::string& line) {
    static const std::regex head(R"(^\{"ms":(\d+),"frame":(\d+),"vars":\{(.*)\},"sprites":\[(.*)\]\}$)");
    static const std::regex var(R"re("(\w+)":(null|-?[0-9.eE+-]+|"(?:[^"\\]|\\.)*"))re");
    static const std::regex sprite(R"(\[(-?\d+),(-?\d+),(-?\d+),(-?\d+),(-?\d+),(-?\d+),(-?\d+),(-?\d+),(-?\d+)\])");
    TraceEntry e;
    std::smatch m;
    if (!std::regex_match(line, m, head)) return e;
    e.ms = std::stoll(m[1]);
    e.frame = std::stoi(m[2]);
    const std::string vars = m[3];
    for (auto it = std::sregex_iterator(vars.begin(), vars.end(), var); it != std::sregex_iterator(); ++it)
        e.vars[(*it)[1]] = (*it)[2];
    const std::string sprites = m[4];
    for (auto it = std::sregex_iterator(sprites.begin(), sprites.end(), sprite); it != std::sregex_iterator(); ++it) {
        int32_t f[9];
        for (int i = 0; i < 9; ++i)
            f[i] = std::stoi((*it)[i + 1]);
        e.sprites.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
    }
    return e;
}

// One headless run of the game in its own folder.
class GameRun {
  public:
    explicit GameRun(const std::string& name) : folder_(name) {
        options.headless = true;
        options.trace = folder_ / "trace.jsonl";
        options.dataDir = folder_ / "data";
    }

    // Timed input, one event a line.
    void input(const std::string& lines) {
        folder_.write("input.txt", lines);
        options.input = folder_ / "input.txt";
    }
    void settings(const std::string& content) {
        std::filesystem::create_directories(folder_ / "data");
        folder_.write("data/torvikset.txt", content);
    }

    int run() {
        platform::setDataFolder(options.dataDir);
        platform::setEmbeddedMedia(media::embeddedMedia());
        const int code = app::runShell(options, app::makeGameMovie);
        for (const std::string& line : folder_.lines("trace.jsonl"))
            trace.push_back(parseTraceLine(line));
        return code;
    }

    std::string savedSettings() const { return folder_.read("data/torvikset.txt"); }
    std::string file(const std::string& name) const { return folder_.read(name); }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

    // The first entry at or after index `from` that satisfies `test`, or -1.
    template <typename Test> long find(Test test, size_t from = 0) const {
        for (size_t i = from; i < trace.size(); ++i)
            if (test(trace[i])) return static_cast<long>(i);
        return -1;
    }
    long firstAt(int32_t frame, size_t from = 0) const {
        return find([frame](const TraceEntry& e) { return e.frame == frame; }, from);
    }

    app::Options options;
    std::vector<TraceEntry> trace;

  private:
    apptest::RunFolder folder_;
};

// START on the title loop, then OK on the options; the pen then rests at the centre.
constexpr char kStartAndOk[] = "4500 down 54 298\n4600 up 54 298\n"
                               "6000 down 183 217\n6100 up 183 217\n"
                               "6300 move 120 120\n";

TEST(GameRun, TheLoadingBarGrowsForThreeSecondsThenTheTitleLoops) {
    GameRun r("loading");
    r.options.stopAfterMs = 5500;
    ASSERT_EQ(r.run(), 0);
    const long title = r.firstAt(2);
    ASSERT_GT(title, 0);
    EXPECT_NEAR(static_cast<double>(r.trace[static_cast<size_t>(title)].ms), 3000.0, 80.0);
    int32_t lastWidth = -1;
    // The first entry shows the bar as the score has it; each exitFrame then sizes it.
    for (long i = 1; i < title; ++i) {
        const TraceEntry& e = r.trace[static_cast<size_t>(i)];
        ASSERT_EQ(e.frame, 1);
        const TraceSprite* bar = e.sprite(7);
        ASSERT_NE(bar, nullptr);
        const int32_t width = bar->right - bar->left;
        EXPECT_GE(width, lastWidth);
        // The width is half the timer in ticks (a tick is 1/60 s).
        EXPECT_NEAR(width, e.ms * 60 / 1000 / 2, 2.0) << "at " << e.ms << " ms";
        lastWidth = width;
    }
    EXPECT_GE(lastWidth, 88);
    // Frames 2 to 40 play once each, and frame 40 goes back to the title.
    for (int32_t frame = 3; frame <= 40; ++frame)
        EXPECT_EQ(r.trace[static_cast<size_t>(title + frame - 2)].frame, frame);
    EXPECT_EQ(r.trace[static_cast<size_t>(title + 39)].frame, 31);
    // A first run writes the default settings.
    EXPECT_EQ(r.savedSettings(), "1 1 1 3 0 0");
}

TEST(GameRun, APlayerWhoNeverReachesTheBallLosesTheMatch) {
    GameRun r("lost");
    r.input(kStartAndOk);
    r.options.stopAfterMs = 40000;
    r.options.screenshotFolder = r / "shots";
    r.options.every = 50;
    // Named moments, kept in the build folder for a look: steps 130, 175 and
    // 200 are 4.3, 5.8 and 6.7 s into the run (title, options, first serve).
    const std::filesystem::path screens = KESTREL_GAME_SCREENS;
    std::filesystem::create_directories(screens);
    r.options.screenshotsAt = {
        {130, screens / "title.png"}, {175, screens / "options.png"}, {200, screens / "serve.png"}};
    ASSERT_EQ(r.run(), 0);

    // START on the title opens the options; OK starts a match from 0 : 0.
    const long menu = r.firstAt(41);
    ASSERT_GT(menu, 0);
    const int32_t before = r.trace[static_cast<size_t>(menu - 1)].frame;
    EXPECT_TRUE(before >= 31 && before <= 40) << before;
    EXPECT_GE(r.trace[static_cast<size_t>(menu)].ms, 4600);
    const long serve = r.firstAt(55);
    ASSERT_GT(serve, menu);
    EXPECT_EQ(r.trace[static_cast<size_t>(serve)].var("playerscore"), 0);
    EXPECT_EQ(r.trace[static_cast<size_t>(serve)].var("comscore"), 0);

    // The serve: about three seconds with the ball on the player's paddle.
    const long rally = r.firstAt(56, static_cast<size_t>(serve));
    ASSERT_GT(rally, serve);
    EXPECT_NEAR(static_cast<double>(rally - serve), 92.0, 3.0);
    const TraceEntry& serving = r.trace[static_cast<size_t>(rally - 1)];
    EXPECT_EQ(serving.var("ballx"), 115);
    EXPECT_EQ(serving.var("ballz"), 1);

    // The computer returns the straight ball, the player misses: the eight
    // explosion pictures, 10 ticks apart.
    const long first = r.find([](const TraceEntry& e) { return e.memberIn(15) == 43; }, static_cast<size_t>(rally));
    ASSERT_GT(first, rally);
    std::vector<int64_t> shownAt;
    for (int32_t member = 43; member <= 50; ++member) {
        const long at =
            r.find([member](const TraceEntry& e) { return e.memberIn(15) == member; }, static_cast<size_t>(first));
        ASSERT_GT(at, 0) << member;
        shownAt.push_back(r.trace[static_cast<size_t>(at)].ms);
    }
    for (size_t i = 1; i < shownAt.size(); ++i)
        EXPECT_NEAR(static_cast<double>(shownAt[i] - shownAt[0]), i * 1000.0 / 6.0, 20.0) << i;
    const long afterPoint = r.firstAt(55, static_cast<size_t>(first));
    ASSERT_GT(afterPoint, first);
    const TraceEntry& point = r.trace[static_cast<size_t>(afterPoint)];
    EXPECT_EQ(point.var("comscore"), 1);
    EXPECT_EQ(point.var("server"), 1);
    EXPECT_EQ(point.memberIn(25), 52); // "s-1"

    // Three points end the match, lost.
    const long over = r.firstAt(57);
    ASSERT_GT(over, afterPoint);
    const TraceEntry& end = r.trace.back();
    EXPECT_EQ(end.frame, 57);
    EXPECT_EQ(end.var("comscore"), 3);
    EXPECT_EQ(end.var("comtotal"), 1);
    EXPECT_EQ(end.memberIn(28), 77); // "lose"
    EXPECT_EQ(r.savedSettings(), "1 1 1 3 0 1");

    // The screenshots show the stage as the trace describes it.
    std::vector<std::filesystem::path> shots;
    for (const auto& entry : std::filesystem::directory_iterator(r / "shots"))
        shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end());
    ASSERT_FALSE(shots.empty());
    std::filesystem::copy_file(shots.back(), screens / "over.png", std::filesystem::copy_options::overwrite_existing);
    const auto title = graphics::readPng(screens / "title.png");
    const auto options = graphics::readPng(screens / "options.png");
    const auto serveShot = graphics::readPng(screens / "serve.png");
    const auto overShot = graphics::readPng(screens / "over.png");
    ASSERT_TRUE(title && options && serveShot && overShot);
    EXPECT_EQ(serveShot->width(), 240);
    EXPECT_EQ(serveShot->height(), 320);
    // The share of a sprite's rect where two screenshots differ.
    const auto changed = [](const graphics::Image& a, const graphics::Image& b, const TraceSprite& s) {
        int differ = 0;
        for (int32_t y = s.top; y < s.bottom; ++y)
            for (int32_t x = s.left; x < s.right; ++x)
                differ += graphics::colourAt(a, x, y) != graphics::colourAt(b, x, y);
        return static_cast<double>(differ) / ((s.right - s.left) * (s.bottom - s.top));
    };
    // The options panel covers the title where the trace puts it.
    const long held = r.firstAt(54);
    ASSERT_GT(held, 0);
    const TraceSprite* panel = r.trace[static_cast<size_t>(held)].sprite(15);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->member, 71);
    EXPECT_GT(changed(*title, *options, *panel), 0.5);
    // During the serve the ball sits on the paddle: its middle is the bright
    // metal, brighter than the space beside it.
    const TraceSprite* ball = serving.sprite(15);
    ASSERT_NE(ball, nullptr);
    const auto brightness = [&](int32_t x, int32_t y) {
        const uint32_t c = graphics::colourAt(*serveShot, x, y);
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
    };
    const int32_t midX = (ball->left + ball->right) / 2, midY = (ball->top + ball->bottom) / 2;
    EXPECT_EQ(midX, 120);
    EXPECT_GT(brightness(midX, midY - 6), 300u);
    EXPECT_GT(brightness(midX, midY - 6), brightness(ball->right + 4, midY - 6) + 150);
    // The game-over picture covers the playfield.
    const TraceSprite* lose = end.sprite(28);
    ASSERT_NE(lose, nullptr);
    EXPECT_GT(changed(*serveShot, *overShot, *lose), 0.5);
}

TEST(GameRun, OptionsAndTheSoundButtonChangeWhatIsSaved) {
    GameRun r("options");
    // START, then Hard, Two, (9); the sound button twice, then off again; quit.
    r.input("4500 down 54 298\n4600 up 54 298\n"
            "5700 down 182 150\n5750 up 182 150\n"
            "5800 down 120 171\n5850 up 120 171\n"
            "5900 down 170 190\n5950 up 170 190\n"
            "6000 down 118 298\n6050 up 118 298\n"
            "6100 down 118 298\n6150 up 118 298\n"
            "6200 down 118 298\n6250 up 118 298\n"
            "6500 down 217 298\n6550 up 217 298\n");
    r.options.stopAfterMs = 20000;
    ASSERT_EQ(r.run(), 0);
    const TraceEntry& last = r.trace.back();
    EXPECT_LT(last.ms, 6700); // the close button ended the run
    EXPECT_EQ(last.var("level"), 3);
    EXPECT_EQ(last.var("winpoints"), 9);
    EXPECT_EQ(last.var("soundon"), 0);
    EXPECT_EQ(last.memberIn(20), 83); // "o3-1"
    EXPECT_EQ(last.memberIn(18), 86); // "o1-2"
    EXPECT_EQ(last.memberIn(22), 85); // "o5-1"
    EXPECT_EQ(last.memberIn(25), 113);
    EXPECT_EQ(r.savedSettings(), "0 3 2 9 0 0");
    // The sound-off mark shows while sound is off.
    const long on = r.find([](const TraceEntry& e) { return e.var("soundon") == 1 && e.ms > 6100; });
    ASSERT_GT(on, 0);
    const TraceSprite* mark = r.trace[static_cast<size_t>(on)].sprite(32);
    const TraceSprite* markOff = last.sprite(32);
    ASSERT_TRUE(mark && markOff);
    EXPECT_EQ(mark->visible, 0);
    EXPECT_EQ(markOff->visible, 1);
}

// The pad's way to START (54, 298) and OK (183, 217) from the middle of the
// screen (120, 160) at 160 px/s, A pressing each; the stick pushed 0.6 of the
// way (90 px/s) then brings the pointer near the middle during the serve.
constexpr char kPadStartAndOk[] = "3500 pad down down\n4363 pad down up\n3500 pad left down\n3913 pad left up\n"
                                  "4500 pad a down\n4600 pad a up\n"
                                  "5000 pad right down\n5813 pad right up\n5000 pad up down\n5506 pad up up\n"
                                  "6000 pad a down\n6100 pad a up\n"
                                  "6300 pad stick -0.6 -0.6\n7000 pad stick 0 0\n";

TEST(GameRun, AGamepadPlaysARallyAndQuits) {
    // A first run shows where the computer's return will arrive; the second,
    // the same until then, takes the paddle there with the pad and returns it.
    GameRun first("gamepad-look");
    first.input(kPadStartAndOk);
    first.options.stopAfterMs = 16000;
    ASSERT_EQ(first.run(), 0);
    const long menu = first.firstAt(41);
    ASSERT_GT(menu, 0) << "START was not pressed";
    EXPECT_GE(first.trace[static_cast<size_t>(menu)].ms, 4600);
    const long serve = first.firstAt(55, static_cast<size_t>(menu));
    ASSERT_GT(serve, menu) << "OK was not pressed";
    EXPECT_GE(first.trace[static_cast<size_t>(serve)].ms, 6100);
    // The stick has put the paddle (whose middle is the pointer) near the middle.
    const long still = first.find([](const TraceEntry& e) { return e.ms >= 7100; }, static_cast<size_t>(serve));
    ASSERT_GT(still, 0);
    const TraceSprite* paddle = first.trace[static_cast<size_t>(still)].sprite(20);
    ASSERT_NE(paddle, nullptr);
    const int32_t fromX = (paddle->left + paddle->right) / 2, fromY = (paddle->top + paddle->bottom) / 2;
    EXPECT_NEAR(fromX, 121, 2);
    EXPECT_NEAR(fromY, 154, 2);
    // The computer's return: when the ball turns, and where it is when it
    // reaches the player's end.
    const auto coming = [](const TraceEntry& e) { return e.frame == 56 && e.var("balldz") < 0; };
    const long turned = first.find(coming, static_cast<size_t>(serve));
    ASSERT_GT(turned, 0) << "the computer did not return the serve";
    const long arrives =
        first.find([&](const TraceEntry& e) { return coming(e) && e.var("ballz") < 3; }, static_cast<size_t>(turned));
    ASSERT_GT(arrives, turned);
    const TraceEntry& arrival = first.trace[static_cast<size_t>(arrives)];
    // The paddle's place is the ball's field place plus 5.
    const int64_t dx = arrival.var("ballx") + 5 - fromX, dy = arrival.var("bally") + 5 - fromY;
    const int64_t moveAt = first.trace[static_cast<size_t>(turned)].ms + 100;
    // 160 px/s is 6.25 ms a pixel.
    const auto press = [&](const char* button, int64_t pixels) {
        const int64_t ms = (std::abs(pixels) * 25 + 3) / 4;
        return std::to_string(moveAt) + " pad " + button + " down\n" + std::to_string(moveAt + ms) + " pad " + button +
               " up\n";
    };
    ASSERT_LT(moveAt + (std::max(std::abs(dx), std::abs(dy)) * 25 + 3) / 4, arrival.ms) << "too far to reach";

    GameRun second("gamepad-rally");
    second.input(std::string(kPadStartAndOk) + press(dx < 0 ? "left" : "right", dx) +
                 press(dy < 0 ? "up" : "down", dy) + std::to_string(arrival.ms + 2000) + " pad back down\n");
    second.options.stopAfterMs = 30000;
    ASSERT_EQ(second.run(), 0);
    // The return: the paddle lights up and the ball flies back to the far wall.
    const long hit = second.find([](const TraceEntry& e) { return e.memberIn(20) == 26; }, static_cast<size_t>(turned));
    ASSERT_GT(hit, 0) << "the paddle never met the ball";
    const long away = second.find([](const TraceEntry& e) { return e.frame == 56 && e.var("balldz") > 0; },
                                  static_cast<size_t>(arrives));
    ASSERT_GT(away, 0) << "the ball did not go back";
    EXPECT_LT(second.trace[static_cast<size_t>(away)].ms, arrival.ms + 200);
    EXPECT_EQ(second.trace[static_cast<size_t>(away)].var("comscore"), 0);
    // Back is the quit button: the game saves its settings and the run ends
    // long before its 30 seconds.
    EXPECT_LT(second.trace.back().ms, arrival.ms + 2100);
    EXPECT_EQ(second.savedSettings(), "1 1 1 3 0 0");
}

TEST(GameRun, TheBuiltInPlayerPlaysWholeMatchesWithoutAStuckFrame) {
    GameRun r("autoplay");
    r.options.autoplay = true;
    r.options.stopAfterMs = 90000;
    ASSERT_EQ(r.run(), 0);
    const long over = r.firstAt(57);
    ASSERT_GT(over, 0) << "no match ended";
    const TraceEntry& end = r.trace[static_cast<size_t>(over)];
    EXPECT_TRUE(end.var("playerscore") == 3 || end.var("comscore") == 3);
    // NEW GAME takes it back to the title animation and on to another match.
    EXPECT_GT(r.firstAt(5, static_cast<size_t>(over)), over);
    EXPECT_GT(r.firstAt(55, static_cast<size_t>(over)), over);
    // Frames keep coming: the longest pause is the explosion's 10 ticks.
    int64_t longest = 0;
    for (size_t i = 1; i < r.trace.size(); ++i)
        longest = std::max(longest, r.trace[i].ms - r.trace[i - 1].ms);
    EXPECT_LT(longest, 400);
    // The player returns balls; every match that ended is counted in the saved totals.
    EXPECT_GT(r.find([](const TraceEntry& e) { return e.memberIn(20) == 26; }), 0);
    int matches = 0;
    for (size_t i = 1; i < r.trace.size(); ++i)
        matches += r.trace[i].frame == 57 && r.trace[i - 1].frame != 57;
    int won = -1;
    int lost = -1;
    ASSERT_EQ(std::sscanf(r.savedSettings().c_str(), "1 1 1 3 %d %d", &won, &lost), 2) << r.savedSettings();
    EXPECT_EQ(won + lost, matches);
}

// A 64-bit FNV-1a digest of the bytes.
uint64_t digestOf(const std::string& bytes) {
    uint64_t h = 0xCBF29CE484222325u;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3u;
    }
    return h;
}

// The loop's timing, pinned: these headless runs give exactly these traces. A
// change to the loop that moves a frame step, an idle event, a rollover
// check or an input by a single round changes a digest. (The recorded sound
// is left out: the mixing thread refills its buffers while the loop goes on,
// so a recording can differ from run to run.)
TEST(GameRun, HeadlessRunsGiveTheStoredTraces) {
    struct Case {
        const char* name;
        bool autoplay;
        const char* input;
        int32_t stepMs;
        int64_t stopAfterMs;
        uint64_t traceDigest;
    } cases[] = {
        {"autoplay", true, "", 1, 60000, 0x7a864fd488354ed2u},
        {"scripted, with a time in the background", false,
         "4500 down 54 298\n4600 up 54 298\n6000 down 183 217\n6100 up 183 217\n6300 move 120 120\n"
         "7000 blur\n7450 focus\n8000 move 90 140\n8010 move 100 150\n9500 key f2\n",
         1, 15000, 0x65cae50e5ccd6733u},
        {"autoplay at three virtual ms a round", true, "", 3, 30000, 0x76d98cb95fd309c6u},
    };
    for (const Case& c : cases) {
        GameRun r(std::string("digest_") + std::to_string(&c - cases));
        r.options.autoplay = c.autoplay;
        if (*c.input != '\0') r.input(c.input);
        r.options.stepMs = c.stepMs;
        r.options.stopAfterMs = c.stopAfterMs;
        ASSERT_EQ(r.run(), 0) << c.name;
        ASSERT_GT(r.trace.size(), 100u) << c.name;
        const uint64_t digest = digestOf(r.file("trace.jsonl"));
        EXPECT_EQ(digest, c.traceDigest) << c.name << ": the trace's digest is 0x" << std::hex << digest;
    }
}

} // namespace
} // namespace kestrel::gametest
