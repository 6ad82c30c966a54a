/*
 * Parses input scripts from text and checks the window messages they yield, the errors they report
 * and the key table behind the key names. Parsing gives either a script or a message with the line
 * number. A parsed script is then drained by takeDue, which hands out one message per call as long
 * as one is due at the given time. A key line unfolds into several messages with the same time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/DesktopKeys.h"
#include "platform/headless/InputScript.h"

using namespace kestrel::platform;

namespace {

// One delivered message with the millisecond it was taken at. The defaulted comparison lets a
// whole run be checked against an expected list, order included.
struct Taken {
    int32_t time;
    MessageKind kind;
    int32_t x, y;
    uint32_t key;
    bool extended;
    bool operator==(const Taken&) const = default;
};

// Steps through time one millisecond at a time, so the recorded time is the first at which the
// message was due; a larger step would blur it. The inner loop is needed because several messages
// can fall due together, as the three of "30 key A" do. Messages later than untilMs stay in the
// script.
std::vector<Taken> takeAll(InputScript& script, int32_t untilMs) {
    std::vector<Taken> out;
    for (int32_t t = 0; t <= untilMs; ++t) {
        WindowMessage m;
        while (script.takeDue(t, m))
            out.push_back({t, m.kind, m.x, m.y, m.key, m.extended});
    }
    return out;
}

} // namespace

TEST(InputScript, EventsComeDueInTimeOrderAndFileOrderWithinAMillisecond) {
    std::string error;
    // The 20 ms line stands before the 10 ms ones to force sorting, while "down" and "move" at 10
    // ms must keep their file order. Comments, blank lines, a CR before the line end and extra
    // spaces must all be accepted.
    auto script = InputScript::parse("# comment\n\n"
                                     "20 up 5 6\r\n"
                                     "10 down 239 319\n"
                                     "10 move 0 0\n"
                                     "  30   key   enter  \n"
                                     "30 key A\n"
                                     "40 key f1\n"
                                     "50 blur\n"
                                     "60 focus\n",
                                     error);
    // Has to be an ASSERT, since the script is dereferenced below.
    ASSERT_TRUE(script) << error;
    const std::vector<Taken> expected = {
        {10, MessageKind::PenDown, 239, 319, 0, false},
        {10, MessageKind::PenMove, 0, 0, 0, false},
        {20, MessageKind::PenUp, 5, 6, 0, false},
        // A key press: down, the character it types, up.
        {30, MessageKind::KeyDown, 0, 0, 0x0D, true},
        {30, MessageKind::Char, 0, 0, '\r', true},
        {30, MessageKind::KeyUp, 0, 0, 0x0D, true},
        {30, MessageKind::KeyDown, 0, 0, 0x41, false},
        {30, MessageKind::Char, 0, 0, 'A', false},
        {30, MessageKind::KeyUp, 0, 0, 0x41, false},
        // A hardware button types nothing.
        {40, MessageKind::KeyDown, 0, 0, 0xC1, false},
        {40, MessageKind::KeyUp, 0, 0, 0xC1, false},
        {50, MessageKind::KillFocus, 0, 0, 0, false},
        {60, MessageKind::SetFocus, 0, 0, 0, false},
    };
    EXPECT_EQ(takeAll(*script, 100), expected);
    EXPECT_TRUE(script->empty());
}

TEST(InputScript, MalformedLinesAreRefusedWithTheirLineNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"10 down 1 2\nx down 1 2\n", "line 2: expected a time in milliseconds, found \"x\""},
        {"-5 down 1 2\n", "line 1: expected a time"},
        {"10\n", "line 1: expected down, move, up, key, blur, focus or pad after the time"},
        {"10 jump\n", "line 1: expected down, move, up, key, blur, focus or pad, found \"jump\""},
        {"10 down 1\n", "line 1: expected \"down <x> <y>\""},
        {"10 move 1 2 3\n", "line 1: expected \"move <x> <y>\""},
        {"10 up 240 0\n", "line 1: (240, 0) is outside the 240 x 320 screen"},
        {"10 up 0 -1\n", "outside"},
        {"10 key\n", "line 1: expected \"key <name>\""},
        {"10 key hyper\n", "line 1: unknown key \"hyper\""},
        {"10 blur now\n", "line 1: expected nothing after \"blur\""},
        {"10 pad stick 1.5 0\n", "line 1: expected \"pad stick <x> <y>\" with x and y from -1 to 1"},
        {"10 pad stick 0\n", "line 1: expected \"pad stick <x> <y>\" or"},
        {"10 pad stick nan 0\n", "with x and y from -1 to 1"},
        {"10 pad x down\n", "line 1: expected \"pad stick <x> <y>\" or \"pad <button> down|up\""},
        {"10 pad a pressed\n", "pad <button> down|up"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::parse(c.text, error)) << c.text;
        // Looks for a substring, so a case may list just the telling part of its message.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
    std::string error;
    EXPECT_FALSE(InputScript::load("/nonexistent/input.txt", error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST(DesktopKeys, NamesAndTypedCharactersFindTheirKeys) {
    // Starts as true so that the lookup of "space" has to write false and not merely leave the
    // flag alone.
    bool shifted = true;
    const DesktopKey* key = findDesktopKey("space", &shifted);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->virtualKey, 0x20);
    EXPECT_FALSE(shifted);
    key = findDesktopKey("?", &shifted);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->virtualKey, 0xBF);
    EXPECT_TRUE(shifted);
    // The way back: the key and the shift state found for a character must type that same
    // character.
    EXPECT_EQ(typedChar(*key, shifted), '?');
    key = findDesktopKey("/", &shifted);
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(shifted);
    EXPECT_EQ(findDesktopKey("F1"), nullptr) << "names are written in lower case";
    // Every virtual key belongs to one key (the keypad's Enter by its flag).
    for (const DesktopKey& k : desktopKeys())
        EXPECT_EQ(findDesktopKeyByVirtualKey(k.virtualKey, k.extended), &k) << k.name;
}
