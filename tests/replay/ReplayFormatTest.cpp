// The replay file: records survive the trip through the bytes, the header
// says what a person and the reader need, and damaged or cut files are told
// apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

namespace kestrel::replay {
namespace {

using platform::MessageKind;
using platform::WindowMessage;

Record clock(int32_t ms) {
    Record r;
    r.kind = RecordKind::Clock;
    r.value = ms;
    return r;
}

Record input(MessageKind kind, int32_t x = 0, int32_t y = 0, uint32_t key = 0, bool extended = false) {
    WindowMessage m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.key = key;
    m.extended = extended;
    return inputRecord(m);
}

// A command carries its number in the message's value, not in the key or the coordinates, so it
// needs a helper apart from input().
Record command(int32_t value) {
    WindowMessage m;
    m.kind = MessageKind::Command;
    m.value = value;
    return inputRecord(m);
}

// No text and empty text are different records: std::nullopt must not read back as "".
Record textFile(std::string name, std::optional<std::string> text) {
    Record r;
    r.kind = RecordKind::TextFile;
    r.name = std::move(name);
    r.text = std::move(text);
    return r;
}

Record simple(RecordKind kind, int32_t value = 0) {
    Record r;
    r.kind = kind;
    r.value = value;
    return r;
}

Header header() {
    Header h;
    h.program = "kestrel 0.1";
    h.media = "0123456789abcdef 1000";
    h.depth = 32;
    h.date = "2024-05-01T10:00:00Z";
    h.run = "window";
    return h;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The records as a file: the header, the records, and the end of the run when `complete`.
std::string fileOf(const std::vector<Record>& records, bool complete = true) {
    std::string out = headerText(header());
    // One state runs through the whole file, because readings and pen positions are coded as steps
    // from the ones before. A fresh state for each record would give bytes that the reader decodes
    // wrongly.
    CodingState state;
    for (const Record& r : records)
        encodeRecord(r, state, out);
    // Without this record the file still parses, but the reader reports it as not complete.
    if (complete) encodeRecord(simple(RecordKind::End), state, out);
    return out;
}

// Compares the message fields for every kind, also for kinds that do not use them, so a reader
// that left an earlier record's key or position behind would be noticed.
bool sameRecord(const Record& a, const Record& b) {
    return a.kind == b.kind && a.value == b.value && a.message.kind == b.message.kind && a.message.x == b.message.x &&
           a.message.y == b.message.y && a.message.key == b.message.key && a.message.extended == b.message.extended &&
           a.message.value == b.message.value && a.name == b.name && a.text == b.text;
}

TEST(ReplayFormat, EveryKindOfRecordReadsBackAsWritten) {
    // The order matters, since each clock reading is coded against the previous one. From
    // INT32_MAX to INT32_MIN + 5 the step is 6 when counted modulo 2^32, so the coding has to wrap
    // rather than overflow. The text records hold zero bytes and a 0xff byte to show that lengths,
    // not terminators, bound the strings.
    const std::vector<Record> records = {
        clock(123456789), // the first reading: far from zero
        clock(123456789), // the same millisecond
        clock(123456803), // +14: the largest kept in the tag
        clock(123456818), // +15: a varint follows
        clock(INT32_MAX), // wraps past the largest reading
        clock(INT32_MIN + 5),
        input(MessageKind::PenMove, 120, 160),
        input(MessageKind::PenDown, 54, 298),
        input(MessageKind::PenUp, -30, 400), // outside the screen, dragged
        input(MessageKind::KeyDown, 0, 0, 0x25),
        input(MessageKind::KeyUp, 0, 0, 0x0D, true),
        input(MessageKind::Char, 0, 0, 255),
        input(MessageKind::SetFocus),
        input(MessageKind::KillFocus),
        input(MessageKind::LowMemory),
        input(MessageKind::QuitButton),
        command(-7),
        textFile("torvikset", "1 1 1 3 0 0"),
        textFile("missing", std::nullopt),
        textFile("empty", ""),
        textFile(std::string("b\0in", 4), std::string("\0\xff\n", 3)),
        simple(RecordKind::MessageBox, static_cast<int32_t>(platform::MessageBoxAnswer::Yes)),
        simple(RecordKind::FrameShown, 0),
        simple(RecordKind::FrameShown, 33),
        simple(RecordKind::FrameShown, 3000000),
        simple(RecordKind::RoundEnd, 3000001),
    };
    std::string error;
    auto reader = ReplayReader::parse(bytesOf(fileOf(records)), error);
    ASSERT_TRUE(reader) << error;
    EXPECT_TRUE(reader->complete());
    // The first reading is known before any record has been taken.
    EXPECT_EQ(reader->firstClockMs(), 123456789);
    EXPECT_EQ(reader->header().program, "kestrel 0.1");
    EXPECT_EQ(reader->header().depth, 32);
    for (size_t i = 0; i < records.size(); ++i) {
        // A new record each time, so nothing from the previous turn can make a comparison pass.
        Record got;
        ASSERT_TRUE(reader->take(got)) << "record " << i;
        EXPECT_TRUE(sameRecord(got, records[i])) << "record " << i << ": " << describe(got);
    }
    // The end of the run is handed out as a record of its own, and only after it does take()
    // report that nothing is left.
    Record end;
    ASSERT_TRUE(reader->take(end));
    EXPECT_EQ(end.kind, RecordKind::End);
    EXPECT_FALSE(reader->take(end));
}

// A fresh state makes clock(0) a step of 0 and clock(14) a step of 14, and both fit in the tag,
// which gives two bytes. The pen move adds three: its tag and one byte for each small step, the
// negative one included.
TEST(ReplayFormat, SmallStepsCostOneByte) {
    std::string out;
    CodingState state;
    encodeRecord(clock(0), state, out);
    encodeRecord(clock(14), state, out);
    EXPECT_EQ(out.size(), 2u);
    encodeRecord(input(MessageKind::PenMove, 5, -3), state, out);
    EXPECT_EQ(out.size(), 5u); // tag, dx, dy
}

// The exact text is compared because the reader depends on it: the format number is on the first
// line and an empty line ends the header. The depth appears under the name "display".
TEST(ReplayFormat, TheHeaderIsTextThatAPersonCanRead) {
    const std::string text = headerText(header());
    EXPECT_EQ(text, "KESTREL REPLAY 1\nprogram: kestrel 0.1\nmedia: 0123456789abcdef 1000\ndisplay: 32\n"
                    "date: 2024-05-01T10:00:00Z\nrun: window\n\n");
}

TEST(ReplayFormat, MediaIdentityIsTheSizeAndAHashOfEveryByte) {
    const std::vector<uint8_t> a = {'K', 'M', 'V', '!', 1, 2, 3};
    std::vector<uint8_t> b = a;
    // The length stays at 7, so only the hash can tell the two apart.
    b[5] = 9;
    EXPECT_EQ(mediaText(mediaIdentity(a)), mediaText(mediaIdentity(a)));
    EXPECT_NE(mediaIdentity(a), mediaIdentity(b));
    EXPECT_EQ(mediaIdentity(a).sizeBytes, 7u);
    // Empty media still has an identity: a fixed hash, with no byte mixed in, and the size 0.
    EXPECT_EQ(mediaText(mediaIdentity({})), "cbf29ce484222325 0");
}

// A replay that cannot be used is refused with a reason that says why.
TEST(ReplayFormat, BadFilesAreRefusedWithTheirReason) {
    // After the header, clock(5) takes one byte, at body. The round's tag is at body + 1 and its
    // check byte at body + 2, which is what the edits below rely on.
    const std::string good = fileOf({clock(5), simple(RecordKind::RoundEnd), clock(6)});
    const size_t body = headerText(header()).size();
    std::string badCheck = good;
    // Flipping a single bit is enough to make the check fail.
    badCheck[body + 2] = static_cast<char>(badCheck[body + 2] ^ 0x40); // the round's check byte
    std::string unknownKind = good;
    // The low half of a tag is the kind, so 0x0C in place of the clock's tag reads as kind 12.
    unknownKind[body] = 0x0C; // kind 12
    // The tag's upper half is 15, which means that a varint follows. Its five bytes carry seven
    // bits each, 35 in all, and every one of them is set, so the number cannot fit in 32 bits.
    std::string overlong = headerText(header()) + std::string("\xf1\xff\xff\xff\xff\x7f", 6);
    // The name has length 1 and is "a". The text's length is four bytes of seven set bits, 2^28 -
    // 1 = 268435455. The file stops right there, so the limit has to be checked before the missing
    // bytes are noticed; otherwise this would pass as a file cut short.
    std::string hugeText = headerText(header()) + std::string("\x17\x01", 2) + "a" + std::string("\xff\xff\xff\x7f", 4);
    // Zero bytes are accepted as unused room only when the run has no end record; after the end
    // even one is refused.
    std::string afterEnd = good + std::string(1, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "not a replay"},
        {"a picture", "\x89PNG\r\n\x1a\n", "not a replay"},
        {"another format", "KESTREL REPLAY 2\nprogram: kestrel 9\n\n",
         "a replay of format 2; this program reads format 1"},
        {"no version", "KESTREL REPLAY x\n\n", "the first line is \"KESTREL REPLAY x\""},
        {"endless header", "KESTREL REPLAY 1\n" + std::string(5000, 'a'), "the header does not end within 4096 bytes"},
        {"no media line", "KESTREL REPLAY 1\nprogram: kestrel 0.1\ndisplay: 16\n\n", "no \"media\" line"},
        {"odd display", "KESTREL REPLAY 1\nprogram: p\nmedia: m\ndisplay: 24\n\n",
         "the display is \"24\", expected 16 or 32"},
        {"not name: value", "KESTREL REPLAY 1\nprogram kestrel\n\n", "header line 2 is not \"name: value\""},
        {"check byte", badCheck, "the check byte does not match"},
        {"unknown kind", unknownKind, "an unknown record kind 12"},
        {"overlong number", overlong, "a number longer than 32 bits"},
        {"huge text file", hugeText, "a text file of 268435455 bytes, more than 16777216"},
        {"bytes after the end", afterEnd, "bytes after the end of the run"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ReplayReader::parse(bytesOf(c.bytes), error)) << c.name;
        // The reason is looked for anywhere in the message, so the reader may put other words
        // around it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ReplayFormat, AFileCutShortIsReadUpToItsLastWholeRecord) {
    const std::string whole = fileOf({clock(5), input(MessageKind::PenMove, 300, 2), simple(RecordKind::RoundEnd)});
    const size_t body = headerText(header()).size();
    // Cut inside the pen record: the clock reading is kept.
    std::string error;
    // The three bytes kept are the clock's tag, the pen's tag and the first byte of the step to
    // 300, which needs two bytes as a varint. The cut therefore falls inside a number, and the pen
    // record is dropped whole.
    auto reader = ReplayReader::parse(bytesOf(whole.substr(0, body + 3)), error);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(reader->complete());
    Record r;
    ASSERT_TRUE(reader->take(r));
    EXPECT_EQ(r.kind, RecordKind::Clock);
    EXPECT_FALSE(reader->take(r));
}

TEST(ReplayFormat, ZeroBytesAfterTheLastRecordAreRoomTheWriterDidNotUse) {
    // The end record is left out, as in a run that never closed its file. The second parse puts 8
    // zero bytes between two copies of the records; the copy starts after the empty line, so that
    // no second header comes into it.
    const std::string records = fileOf({clock(5), simple(RecordKind::RoundEnd, 9)}, false);
    std::string error;
    auto reader = ReplayReader::parse(bytesOf(records + std::string(4096, '\0')), error);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(reader->complete());
    Record r;
    EXPECT_TRUE(reader->take(r));
    EXPECT_TRUE(reader->take(r));
    EXPECT_FALSE(reader->take(r));
    // Zero bytes in the middle are no such room.
    EXPECT_FALSE(
        ReplayReader::parse(bytesOf(records + std::string(8, '\0') + records.substr(records.find("\n\n") + 2)), error));
    EXPECT_NE(error.find("a zero byte where a record begins, and records after it"), std::string::npos) << error;
}

// What a reader finds in the file while it is being written: what a run that
// crashed at that moment would leave.
TEST(ReplayWriter, EachRoundReachesTheFileAsItEndsAndTheEndAtTheClose) {
    const auto file = std::filesystem::temp_directory_path() / ("kestrel_writer_" + std::to_string(::getpid()));
    // Opens the file afresh on each call and so sees only what has reached it, not what the writer
    // still holds. It checks with EXPECT because a function that returns a value cannot use
    // ASSERT; the loop then tests the reader itself and gives an empty list when parsing failed.
    const auto records = [&](bool& complete) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string error;
        auto reader = ReplayReader::parse(bytesOf(bytes), error);
        EXPECT_TRUE(reader) << error;
        std::vector<RecordKind> kinds;
        for (Record r; reader && reader->take(r);)
            kinds.push_back(r.kind);
        complete = reader && reader->complete();
        return kinds;
    };
    bool complete = true;
    ReplayWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(file, header(), error)) << error;
    // The header is already in the file after open(), or the parse inside records() would fail.
    EXPECT_TRUE(records(complete).empty());
    writer.write(clock(7));
    EXPECT_TRUE(records(complete).empty()); // not yet: the round goes on
    // Ending the round adds its own record and brings out the reading held back until now.
    writer.endRound(8);
    EXPECT_EQ(records(complete), (std::vector<RecordKind>{RecordKind::Clock, RecordKind::RoundEnd}));
    EXPECT_FALSE(complete);
    writer.write(clock(9));
    // Closing writes what the unfinished round has gathered and then the end record, so the
    // reading of 9 is not lost although its round never ended.
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(records(complete),
              (std::vector<RecordKind>{RecordKind::Clock, RecordKind::RoundEnd, RecordKind::Clock, RecordKind::End}));
    EXPECT_TRUE(complete);
    // The sizes match only if close() leaves no unused room behind the last record.
    EXPECT_EQ(std::filesystem::file_size(file), writer.bytesWritten());
    std::filesystem::remove(file);
}

TEST(ReplayWriter, AFileThatCannotBeCreatedSaysWhy) {
    ReplayWriter writer;
    std::string error;
    // The folder does not exist, and the writer is not expected to make it. The message gives the
    // path first and the system's reason last.
    EXPECT_FALSE(writer.open("/nonexistent-folder/run.krp", header(), error));
    EXPECT_EQ(error, "/nonexistent-folder/run.krp: cannot be written: No such file or directory");
}

} // namespace
} // namespace kestrel::replay
