// Serving a replay: the values come back in the recorded order, input one
// message at a time within its round, and a replay that runs out or that the
// run departs from ends once, with where it ended.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Alert.h"
#include "replay/ReplaySession.h"

namespace kestrel::replay {
namespace {

using platform::MessageKind;
using platform::WindowMessage;

// Builds a replay in memory, one record per call. Each call returns the script itself, so calls
// chain and their order is the recorded order. The bytes and the coding state advance together: a
// record has to go through add(), or the steps coded after it would be wrong.
struct Script {
    std::string bytes = headerText({1, "kestrel 0.1", "m", 16, "", ""});
    CodingState state;

    Script& clock(int32_t ms) {
        Record r;
        r.kind = RecordKind::Clock;
        r.value = ms;
        return add(r);
    }
    Script& pen(MessageKind kind, int32_t x, int32_t y) {
        WindowMessage m;
        m.kind = kind;
        m.x = x;
        m.y = y;
        return add(inputRecord(m));
    }
    Script& file(std::string name, std::optional<std::string> text) {
        Record r;
        r.kind = RecordKind::TextFile;
        r.name = std::move(name);
        r.text = std::move(text);
        return add(r);
    }
    // The time matters only to tests that look at what endRound() returns; the others leave it at
    // 0.
    Script& round(int32_t atMs = 0) {
        Record r = kind(RecordKind::RoundEnd);
        r.value = atMs;
        return add(r);
    }
    Script& end() { return add(kind(RecordKind::End)); }

    static Record kind(RecordKind k) {
        Record r;
        r.kind = k;
        return r;
    }
    Script& add(const Record& r) {
        encodeRecord(r, state, bytes);
        return *this;
    }
    // Parses a copy of the bytes, so the script itself stays unchanged. The name given here is the
    // one that alerts put before their text.
    ReplaySession session() const {
        std::string error;
        auto reader = ReplayReader::parse({bytes.begin(), bytes.end()}, error);
        EXPECT_TRUE(reader) << error;
        return ReplaySession(std::move(*reader), "run.krp");
    }
};

TEST(ReplaySession, ServesTheRecordedValuesInTheirOrder) {
    ReplaySession s = Script()
                          .clock(1000)
                          .file("torvikset", "1 1 1 3 0 0")
                          .round(1003)
                          .pen(MessageKind::PenDown, 54, 298)
                          .clock(1004)
                          .pen(MessageKind::PenUp, 54, 298)
                          .clock(1005)
                          .pen(MessageKind::PenMove, 60, 200)
                          .round()
                          .end()
                          .session();
    int ended = 0;
    s.setOnEnd([&] { ++ended; });
    EXPECT_EQ(s.clockReading(), 1000);
    EXPECT_EQ(s.textFile("torvikset"), "1 1 1 3 0 0");
    WindowMessage m;
    // Input is offered only when it is the very next record. Here that is the end of the round, so
    // the pen down behind it has to wait.
    EXPECT_FALSE(s.nextInput(m)); // the round's end comes first
    std::vector<WindowMessage> delivered;
    // The result is the time recorded with the round's end, and no input stood before it to be
    // delivered.
    EXPECT_EQ(s.endRound([&](const WindowMessage& d) { delivered.push_back(d); }), 1003);
    EXPECT_TRUE(delivered.empty());
    // One message at a time: what the first one makes the movie read comes before the second.
    ASSERT_TRUE(s.nextInput(m));
    EXPECT_EQ(m.kind, MessageKind::PenDown);
    EXPECT_TRUE(s.tookInput());
    // The reading of 1004 lies between the two pen messages. Until the run has asked for it, the
    // pen up is held back, which keeps the cause and its effect in the recorded order.
    EXPECT_FALSE(s.nextInput(m));
    EXPECT_EQ(s.clockReading(), 1004);
    ASSERT_TRUE(s.nextInput(m));
    EXPECT_EQ(m.kind, MessageKind::PenUp);
    EXPECT_EQ(s.clockReading(), 1005);
    // Input recorded after the tick, before the round's end, comes with the end.
    s.endRound([&](const WindowMessage& d) { delivered.push_back(d); });
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].kind, MessageKind::PenMove);
    EXPECT_EQ(delivered[0].x, 60);
    // Counts the rounds that have ended, and endRound() was called twice.
    EXPECT_EQ(s.round(), 2);
    // Only the end record is left, so the run and the replay finish together. The callback is for
    // a replay that ends before the run does, and so it was not called.
    EXPECT_TRUE(s.finish());
    EXPECT_EQ(ended, 0);
}

TEST(ReplaySession, AReplayCutShortEndsOnceAndSaysWhere) {
    // There is no end record. Two rounds end and the records stop in the third, 2750 - 500 = 2250
    // ms after the first reading, which is the "loop round 3 (2.250 s)" of the alert.
    ReplaySession s = Script().clock(500).round().clock(1500).round().clock(2750).session();
    int ended = 0;
    s.setOnEnd([&] { ++ended; });
    platform::AlertCapture alerts;
    s.clockReading();
    s.endRound([](const WindowMessage&) {});
    s.clockReading();
    s.endRound([](const WindowMessage&) {});
    EXPECT_EQ(s.clockReading(), 2750);
    EXPECT_EQ(s.clockReading(), 2750); // runs out: the clock stands still
    EXPECT_EQ(s.clockReading(), 2750);
    // Once the records are gone, each question still gets an answer that lets the run wind down:
    // no text for a file, and No for a box with Yes and No.
    EXPECT_EQ(s.textFile("torvikset"), std::nullopt);
    EXPECT_EQ(s.messageBoxAnswer(platform::MessageBoxButtons::YesNo), platform::MessageBoxAnswer::No);
    // Several questions came after the records ran out, but the callback ran for the first of them
    // only.
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(alerts.contains("run.krp: the replay ends at loop round 3 (2.250 s), cut short; stopping as at the "
                                "quit button"))
        << alerts.text();
    // Running out is not a departure: everything the replay held was matched.
    EXPECT_TRUE(s.finish());
}

TEST(ReplaySession, ARunThatAsksForSomethingElseDepartsFromTheReplay) {
    struct Case {
        const char* name;
        std::function<void(ReplaySession&)> ask;
        const char* said;
    };
    const Case cases[] = {
        {"a clock reading where a pen is", [](ReplaySession& s) { s.clockReading(); },
         "it asks for a clock reading where the replay has a pen down"},
        {"a file where a pen is", [](ReplaySession& s) { s.textFile("x"); },
         "it asks for a text file where the replay has a pen down"},
        {"the round's end where a pen is",
         [](ReplaySession& s) {
             // Taking the pen down first leaves the text file as the next record, so that is what
             // the end of the round meets and what the message names.
             WindowMessage m;
             s.nextInput(m);
             s.endRound([](const WindowMessage&) {});
         },
         "it asks for the end of a loop round where the replay has the text file \"torvikset\" read"},
    };
    for (const Case& c : cases) {
        // Each case gets a session of its own, because a departure is lasting. The clock reading
        // is served first, so the departure comes in the middle of a run.
        ReplaySession s = Script().clock(10).pen(MessageKind::PenDown, 1, 2).file("torvikset", "x").end().session();
        int ended = 0;
        s.setOnEnd([&] { ++ended; });
        platform::AlertCapture alerts;
        s.clockReading();
        c.ask(s);
        EXPECT_EQ(ended, 1) << c.name;
        EXPECT_TRUE(s.departed()) << c.name;
        EXPECT_TRUE(alerts.contains(c.said)) << c.name << ": " << alerts.text();
        // Unlike a replay that was cut short, a departure makes finish() fail.
        EXPECT_FALSE(s.finish()) << c.name;
    }
}

TEST(ReplaySession, AFileReadUnderAnotherNameDeparts) {
    ReplaySession s = Script().file("torvikset", "1").end().session();
    platform::AlertCapture alerts;
    // The kind of record matches and only the name differs. The recorded text is withheld, since
    // it belongs to another file.
    EXPECT_EQ(s.textFile("scores"), std::nullopt);
    EXPECT_TRUE(s.departed());
    EXPECT_TRUE(alerts.contains("it reads the text file \"scores\" where the replay read \"torvikset\""))
        << alerts.text();
}

TEST(ReplaySession, TheEndOfTheRunIsCheckedAgainstTheReplay) {
    {
        // The last round ends with the quit, not with a round's end.
        ReplaySession s = Script().clock(1).round().round().end().session();
        s.clockReading();
        EXPECT_TRUE(s.finish());
    }
    {
        platform::AlertCapture alerts;
        // Here a clock reading is left over, something the run should have asked for, and so
        // finish() fails. No round had ended, hence round 1, and the only reading served is the
        // first, hence 0.000 s.
        ReplaySession s = Script().clock(1).round().clock(40).end().session();
        s.clockReading();
        EXPECT_FALSE(s.finish());
        EXPECT_TRUE(alerts.contains("the run ended at loop round 1 (0.000 s) before the replay did (it has a clock "
                                    "reading next)"))
            << alerts.text();
    }
    {
        // The run stopped on its own (a limit of its own): not a departure.
        ReplaySession s = Script().clock(1).round().clock(40).end().session();
        int ended = 0;
        s.setOnEnd([&] { ++ended; });
        s.clockReading();
        // After stop() the clock stays at the last reading served, 1, although the replay holds 40
        // next. finish() then accepts the records left over, and the callback is not called.
        s.stop();
        EXPECT_EQ(s.clockReading(), 1);
        EXPECT_TRUE(s.finish());
        EXPECT_EQ(ended, 0);
    }
}

} // namespace
} // namespace kestrel::replay
