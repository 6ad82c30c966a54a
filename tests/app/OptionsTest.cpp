/*
 * Runs whole command lines through parseOptions and checks both outcomes: a filled result, or no
 * result and a message in the error string. A line is written as one string and cut into words by
 * split, whose views point into a vector that the calling test owns. The cases cover the accepted
 * options with their values, the defaults, the limits on seconds, the wording of refusals and the
 * contents of the help text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/Options.h"

using namespace kestrel::app;

namespace {

// Cuts only at whitespace and gives quotes no meaning, so a value containing a space cannot be
// written in these lines. The returned views point into storage: it must outlive them, and a
// second call with the same storage ends the views of the first.
std::vector<std::string_view> split(const std::string& line, std::vector<std::string>& storage) {
    std::istringstream in(line);
    storage.clear();
    for (std::string word; in >> word;)
        storage.push_back(word);
    // The views are made after the last push_back, because a growing vector moves its strings and
    // a short string may keep its characters inside the moved object.
    return {storage.begin(), storage.end()};
}

} // namespace

TEST(Options, AcceptsEveryOptionWithItsValue) {
    std::vector<std::string> words;
    std::string error;
    const auto o =
        parseOptions(split("--headless --frames 90 --seconds 1.5 --step-ms 4 --input in.txt "
                           "--screenshot-at 3:a.png --screenshot-at 7:b.png --screenshots shots --every 10 "
                           "--record-audio s.wav --gif g.gif --trace t.jsonl --data-dir d --answer yes "
                           "--media m.kmv --depth 32 --debug --scale 3 --fullscreen --memory-every 60 --record r.krp",
                           words),
                     error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 90);
    // Seconds are held as whole milliseconds: 1.5 becomes 1500 here, and the 60 of --memory-every
    // becomes 60000 below.
    EXPECT_EQ(o->stopAfterMs, 1500);
    EXPECT_EQ(o->stepMs, 4);
    EXPECT_EQ(o->input, "in.txt");
    // A repeated --screenshot-at adds an entry instead of replacing the earlier one. The size is
    // asserted, not just expected, because the next lines index entry 1, made from 7:b.png.
    ASSERT_EQ(o->screenshotsAt.size(), 2u);
    EXPECT_EQ(o->screenshotsAt[1].frame, 7);
    EXPECT_EQ(o->screenshotsAt[1].file, "b.png");
    EXPECT_EQ(o->screenshotFolder, "shots");
    EXPECT_EQ(o->every, 10);
    EXPECT_EQ(o->recordAudio, "s.wav");
    EXPECT_EQ(o->gif, "g.gif");
    EXPECT_EQ(o->trace, "t.jsonl");
    EXPECT_EQ(o->dataDir, "d");
    EXPECT_TRUE(o->answerYes);
    EXPECT_EQ(o->media, "m.kmv");
    EXPECT_EQ(o->depth, 32);
    EXPECT_TRUE(o->debug);
    EXPECT_EQ(o->scale, 3);
    EXPECT_TRUE(o->fullscreen);
    EXPECT_EQ(o->memoryEveryMs, 60000);
    EXPECT_EQ(o->record, "r.krp");
    // --replay needs a line of its own, since it is refused together with --input and --step-ms,
    // which the long line uses.
    const auto replay = parseOptions(split("--headless --replay r.krp --trace t.jsonl", words), error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->replay, "r.krp");

    // No words at all is a valid command line. The option itself refuses a scale of 0, so 0 in the
    // result means that no scale was given.
    const auto defaults = parseOptions({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->headless);
    EXPECT_EQ(defaults->depth, 16);
    EXPECT_EQ(defaults->scale, 0);
    EXPECT_EQ(defaults->stepMs, 1);
    EXPECT_FALSE(defaults->answerYes);
}

TEST(Options, SecondsAreTakenUpToTheirLimitsInclusive) {
    // Both ends of the range are accepted: 0.001 s is 1 ms and 1000000 s is 1000000000 ms, with
    // 2.5 s as a fraction between them.
    for (const auto& [text, ms] :
         {std::pair{"0.001", int64_t{1}}, std::pair{"1000000", int64_t{1000000000}}, std::pair{"2.5", int64_t{2500}}}) {
        std::vector<std::string> words;
        std::string error;
        const auto o = parseOptions(split(std::string("--seconds ") + text, words), error);
        ASSERT_TRUE(o) << text << ": " << error;
        EXPECT_EQ(o->stopAfterMs, ms) << text;
    }
}

TEST(Options, RefusesUnknownOptionsAndMalformedValuesWithOneLine) {
    // The says text is a fragment of the message, so a case may stop at "expected" and leave the
    // rest open. The seconds cases fall just outside the limits: 0.0004 s is 0.4 ms, under the 1
    // ms minimum, and 1000000.5 s is 500 ms over the maximum. Where a line begins with --headless,
    // a refusal for lacking that option cannot stand in for the one named.
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"--bogus", "unknown option \"--bogus\""},
        {"--frames", "--frames needs a value"},
        {"--frames 0", "--frames: expected a number of frames"},
        {"--frames 12x", "--frames: expected"},
        {"--seconds -1", "--seconds: expected"},
        {"--seconds abc", "--seconds: expected"},
        // The limits named are the ones applied.
        {"--seconds 0.0004", "--seconds: expected a number of seconds from 0.001 to 1000000"},
        {"--seconds 1000000.5", "--seconds: expected a number of seconds from 0.001 to 1000000"},
        {"--seconds 0", "--seconds: expected a number of seconds from 0.001 to 1000000"},
        {"--memory-every 0", "--memory-every: expected a number of seconds from 0.001 to 1000000"},
        {"--depth 24", "--depth: expected 16 or 32"},
        {"--scale 0", "--scale: expected"},
        {"--answer maybe", "--answer: expected yes or no"},
        {"--screenshot-at 5", "--screenshot-at: expected FRAME:FILE.png"},
        {"--screenshot-at x:a.png", "--screenshot-at: expected"},
        {"--screenshot-at 0:a.png", "--screenshot-at: expected"},
        {"--headless --every 5", "--every goes with --screenshots"},
        {"--headless --step-ms 0", "--step-ms: expected"},
        {"--input in.txt", "--input needs --headless"},
        {"--record-audio a.wav", "--record-audio needs --headless"},
        {"--step-ms 5", "--step-ms needs --headless"},
        {"--replay r.krp", "--replay needs --headless"},
        {"--headless --replay r.krp --autoplay", "--autoplay does not go with --replay"},
        {"--headless --replay r.krp --input in.txt", "--input does not go with --replay"},
        {"--headless --replay r.krp --step-ms 2", "--step-ms does not go with --replay"},
        {"--record", "--record needs a value"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by the previous line cannot satisfy this one.
        std::vector<std::string> words;
        std::string error;
        EXPECT_FALSE(parseOptions(split(c.line, words), error)) << c.line;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " gave: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.line;
    }
}

// Looks for plain substrings, so the order and layout of the help may change freely, but renaming
// an option, key or button there means renaming it here.
TEST(Options, HelpListsTheOptionsAndTheKeys) {
    const std::string help = helpText();
    for (const char* word : {"--headless",      "--frames",      "--seconds",    "--step-ms",      "--input",
                             "--screenshot-at", "--screenshots", "--every",      "--record-audio", "--gif",
                             "--trace",         "--data-dir",    "--answer",     "--media",        "--depth",
                             "--debug",         "--scale",       "--fullscreen", "--memory-every", "--record",
                             "--replay",        "Ctrl+Q",        "f1",           "button A",       "f4",
                             "start button",    "pad left"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}
