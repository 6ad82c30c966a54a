/*
 * Checks how chunk expressions pick out and edit parts of a string: characters, words, lines and
 * items, each given as a triple of type, first and last position. Triples are applied from left to
 * right, each one inside the range left by the one before. Tables of cases go through two helpers,
 * one for reads, which must leave the text alone, and one for edits, which must change it in
 * place. The last tests go below the tables, to argument counts and to the byte offsets that a
 * triple resolves to.
 */
#include <climits>
#include <string>
#include <vector>

#include "platform/Alert.h"
#include "tests/values/ValuesTest.h"
#include "values/SymbolObject.h"

using namespace kestrel::values;
using kestrel::values::testing::describe;
using kestrel::values::testing::text;

namespace {

class ChunkTest : public kestrel::values::testing::ValuesTest {};

constexpr int32_t kChar = sym::kChar;
constexpr int32_t kWord = sym::kWord;
constexpr int32_t kLine = sym::kLine;
constexpr int32_t kItem = sym::kItem;

// Unchecked cast: the value must already hold a string. The reference is to the shared object, not
// a copy.
String& stringOf(const Datum& value) { return *static_cast<String*>(value.object()); }

// The initializer_list does not own its values, so do not keep a case beyond the call whose braces
// built it.
struct ReadCase {
    const char* text;
    std::initializer_list<Datum> args;
    const char* expected;
};

void checkReads(const std::vector<ReadCase>& cases) {
    int row = 0;
    for (const ReadCase& c : cases) {
        // Failures name the row by its index in the table, counted from 0.
        SCOPED_TRACE(row++);
        const Datum value(c.text);
        EXPECT_EQ(describe(value.callv(sym::kGetChunk, c.args)), std::string("string:\"") + c.expected + "\"");
        // A read must return a new text and leave the source as it was.
        EXPECT_EQ(text(stringOf(value)), c.text);
    }
}

struct EditCase {
    const char* text;
    int32_t method;
    std::initializer_list<Datum> args;
    const char* expected;
};

void checkEdits(const std::vector<EditCase>& cases) {
    int row = 0;
    for (const EditCase& c : cases) {
        SCOPED_TRACE(row++);
        const Datum value(c.text);
        // A second Datum on the same string. The result is checked through it, so an edit that
        // replaced the string instead of changing it in place would fail here.
        const Datum sharer(value);
        EXPECT_TRUE(value.callv(c.method, c.args).isVoid()) << "editing methods leave the result void";
        EXPECT_EQ(text(stringOf(sharer)), c.expected);
    }
}

} // namespace

TEST_F(ChunkTest, CharRanges) {
    // Positions count from 1 and both ends are included. A last position past the end is clamped,
    // a first position past the end gives an empty text, and so does a last below the first. In
    // the final row characters 2 to 4 of hello are ell, and the second triple takes character 2 of
    // that, l.
    checkReads({
        {"hello", {kChar, 2, 3}, "el"},
        {"hello", {kChar, 1, 1}, "h"},
        {"hello", {kChar, 0, 3}, "hello"}, // a position below 1 leaves the range alone
        {"hello", {kChar, 2, -1}, "hello"},
        {"hello", {kChar, 4, 99}, "lo"},
        {"hello", {kChar, 9, 9}, ""},
        {"hello", {kChar, 6, 6}, ""},
        {"hello", {kChar, 3, 2}, ""},
        {"", {kChar, 1, 1}, ""},
        {"hello", {symbolValue(kChar), 2, 3}, "el"},
        {"hello", {"298", "2", 3.4}, "el"}, // the chunk type as a number in a string
        {"hello", {999, 2, 3}, "hello"},    // an unknown chunk type is skipped
        {"hello", {"abc", 2, 3}, "hello"},
        {"hello", {symbolValue(sym::kLocH), 2, 3}, "hello"},
        {"hello", {kChar, 2, 4, kChar, 2, 2}, "l"},
    });
}

TEST_F(ChunkTest, WordRanges) {
    // Runs of white space separate words, and tabs, returns and line feeds count too. A range that
    // ends on an existing word stops right after it, so words 1 to 2 give "hi there" without the
    // trailing space; asking for words 2 to 5 runs to the end and keeps it.
    checkReads({
        {"  hi there ", {kWord, 1, 1}, "hi"},
        {"  hi there ", {kWord, 2, 5}, "there "}, // fewer words than last: to the range end
        {"  hi there ", {kWord, 1, 2}, "hi there"},
        {"  hi there ", {kWord, 3, 3}, ""},
        {"  hi there ", {kWord, 2, 1}, ""},
        {"a\tb\rc\nd", {kWord, 3, 4}, "c\nd"},
        {"", {kWord, 1, 1}, ""},
        {"   ", {kWord, 1, 1}, ""},
        {"one two three", {kChar, 5, 13, kWord, 2, 2}, "three"},
        {"one two three", {kChar, 1, 6, kWord, 2, 2}, "tw"}, // scanning stops at the range end
    });
}

TEST_F(ChunkTest, LineAndItemRanges) {
    checkReads({
        {"a\rb\rc", {kLine, 2, 2}, "b"},
        {"a\rb\rc", {kLine, 2, 3}, "b\rc"},
        {"a\rb\rc", {kLine, 1, 9}, "a\rb\rc"},
        {"a\rb\rc", {kLine, 4, 4}, ""},
        {"a\rb\r", {kLine, 3, 3}, ""},
        {"a\rb\rc", {kLine, 3, 1}, ""},
        {"a b\rc d e", {kLine, 2, 2, kWord, 2, 2}, "d"},
        {"a,b,c,d", {kItem, 2, 3}, "b,c"},
        {"a,,b", {kItem, 2, 2}, ""},
        {"a,,b", {kItem, 3, 3}, "b"},
        {"a,b", {kItem, 5, 5}, ""},
        {"x,y\rz,w", {kLine, 2, 2, kItem, 2, 2}, "w"},
        {"x,y\rz,w", {kItem, 2, 2, kLine, 1, 1}, "y"},
        {"ab,cd", {kChar, 1, 3, kItem, 2, 2}, ""}, // the delimiter must lie inside the range
    });
}

TEST_F(ChunkTest, EditingWithExtension) {
    checkEdits({
        {"a", sym::kSetChunk, {kLine, 3, 3, "x"}, "a\r\rx"},
        {"ab", sym::kSetChunk, {kChar, 5, 5, "x"}, "ab  x"},
        {"a", sym::kSetChunk, {kItem, 3, 3, "x"}, "a,,x"},
        {"a b", sym::kSetChunk, {kWord, 5, 5, "x"}, "a bx"}, // words never extend
        {"ab", sym::kSetChunk, {kChar, 3, 3, "x"}, "abx"},
        {"a", sym::kSetChunk, {kLine, 2, 2, kChar, 3, 3, "x"}, "a\r  x"},
        {"a\rb", sym::kSetChunk, {kLine, 2, 2, kItem, 2, 2, "x"}, "a\rb,x"},
        {"a", sym::kPutAfterChunk, {kLine, 3, 3, "x"}, "a\r\rx"},
        {"a", sym::kPutBeforeChunk, {kItem, 2, 2, "x"}, "a,x"},
        {"", sym::kSetChunk, {kChar, 3, 3, "x"}, "  x"},
    });
}

TEST_F(ChunkTest, EditingInsideTheText) {
    checkEdits({
        {"hello", sym::kSetChunk, {kChar, 2, 2, "E"}, "hEllo"},
        {"hello", sym::kSetChunk, {kChar, 2, 4, ""}, "ho"},
        {"hello", sym::kSetChunk, {kChar, 1, 5, "bye"}, "bye"},
        {"a\rb\rc", sym::kSetChunk, {kLine, 2, 2, "XYZ"}, "a\rXYZ\rc"},
        {"one two three", sym::kSetChunk, {kWord, 2, 2, "2"}, "one 2 three"},
        {"hello", sym::kDelChunk, {kChar, 2, 3}, "hlo"},
        {"a b c", sym::kDelChunk, {kWord, 2, 2}, "a  c"},
        {"a\rb\rc", sym::kDelChunk, {kLine, 2, 2}, "a\r\rc"},
        {"a", sym::kDelChunk, {kLine, 5, 5}, "a"}, // deleting never extends
        {"hello", sym::kPutBeforeChunk, {kChar, 1, 1, ">"}, ">hello"},
        {"hello", sym::kPutAfterChunk, {kChar, 1, 1, ">"}, "h>ello"},
        {"hi there", sym::kPutAfterChunk, {kWord, 1, 1, "!"}, "hi! there"},
        {"a,b,c", sym::kPutBeforeChunk, {kItem, 2, 2, "_"}, "a,_b,c"},
        {"hello", sym::kSetChunk, {kChar, 0, 0, "X"}, "X"}, // no triple applies: the whole text
    });
}

TEST_F(ChunkTest, ValuesOfOtherKindsAreInsertedAsTheirStringForm) {
    // Sets how many decimals a float shows when it turns into text, which is why 0.5 is inserted
    // as 0.50 below. A void value is not skipped but goes in as its printed form.
    valueSettings().floatPrecision = 2;
    checkEdits({
        {"a", sym::kSetChunk, {kItem, 2, 2, 5}, "a,5"},
        {"a", sym::kSetChunk, {kItem, 2, 2, 0.5}, "a,0.50"},
        {"a", sym::kSetChunk, {kItem, 2, 2, symbolValue(sym::kLoc)}, "a,#loc"},
        {"a", sym::kSetChunk, {kItem, 2, 2, Datum()}, "a,<Void>"},
        {"a", sym::kPutAfterChunk, {kChar, 1, 1, "\"q\""}, "a\"q\""},
    });
}

TEST_F(ChunkTest, AStringCanBeEditedWithItself) {
    const Datum value("abc");
    // The inserted text and the edited text are the same object, so the edit must finish reading
    // the old content before overwriting it. Character 2 of abc gives way to abc: a + abc + c is
    // aabcc.
    value.callv(sym::kSetChunk, {kChar, 2, 2, value});
    EXPECT_EQ(text(stringOf(value)), "aabcc");
    value.callv(sym::kSetChunk, {kChar, 1, 5, value});
    EXPECT_EQ(text(stringOf(value)), "aabcc");
    value.callv(sym::kPutBeforeChunk, {kChar, 1, 1, value});
    EXPECT_EQ(text(stringOf(value)), "aabccaabcc");
}

TEST_F(ChunkTest, ItemEditsWithOtherDelimiters) {
    valueSettings().itemDelimiter = ";";
    checkEdits({{"a", sym::kSetChunk, {kItem, 3, 3, "x"}, "a;;x"}});
    // With an empty delimiter nothing splits the text: item 1 is all of it and later items are
    // empty. An edit at item 3 has no filler to add, so it lands directly at the end.
    valueSettings().itemDelimiter = "";
    checkEdits({
        {"a", sym::kSetChunk, {kItem, 3, 3, "x"}, "ax"}, // nothing to fill with: the end
        {"a,b", sym::kSetChunk, {kItem, 1, 1, "x"}, "x"},
    });
    checkReads({{"a,b", {kItem, 2, 2}, ""}, {"a,b", {kItem, 1, 1}, "a,b"}});
}

// Reads and deletes take whole triples, the other edits whole triples plus one value. With fewer
// than three arguments a call counts as handled but does nothing; any other wrong count is
// reported as not handled.
TEST_F(ChunkTest, ArgumentCounts) {
    struct Case {
        int32_t method;
        int argc;
        bool handled;
    };
    const Case cases[] = {
        {sym::kGetChunk, 0, true},        {sym::kGetChunk, 2, true},  {sym::kGetChunk, 3, true},
        {sym::kGetChunk, 4, false},       {sym::kGetChunk, 5, false}, {sym::kGetChunk, 6, true},
        {sym::kDelChunk, 1, true},        {sym::kDelChunk, 4, false}, {sym::kSetChunk, 2, true},
        {sym::kSetChunk, 3, false},       {sym::kSetChunk, 4, true},  {sym::kSetChunk, 5, false},
        {sym::kSetChunk, 6, false},       {sym::kSetChunk, 7, true},  {sym::kPutAfterChunk, 3, false},
        {sym::kPutBeforeChunk, 8, false},
    };
    Datum type(kChar);
    Datum position(1);
    std::vector<Datum*> args;
    // Repeats type, position, position, so a prefix of any length begins with valid triples. In
    // the edits with 4 or 7 arguments the inserted value is thus the type number, which is why
    // their resulting text is not compared.
    for (int i = 0; i < 9; ++i)
        args.push_back(i % 3 == 0 ? &type : &position);
    for (const Case& c : cases) {
        String value("hello");
        Datum result;
        EXPECT_EQ(value.call(c.method, c.argc, result, args.data(), true), c.handled) << c.method << " " << c.argc;
        if (c.method != sym::kGetChunk || c.argc < 3) {
            EXPECT_TRUE(result.isVoid());
        }
        // A call that is refused must not have changed the text on the way.
        if (!c.handled || c.argc < 3) {
            EXPECT_EQ(text(value), "hello") << c.method << " " << c.argc;
        }
    }
}

TEST_F(ChunkTest, ResolvedRangesAreByteOffsets) {
    const String value("a\rbc\rd");
    Datum line(kLine);
    Datum two(2);
    Datum* args[] = {&line, &two, &two};
    // The first argument counts triples, not single arguments, and the last one allows extension
    // past the end.
    const ChunkRange range = value.resolveChunkRange(1, args, false);
    EXPECT_EQ(range.start, 2);
    // The end is exclusive: b and c are at offsets 2 and 3, and the return after them at 4 is left
    // out.
    EXPECT_EQ(range.end, 4);
    EXPECT_TRUE(range.filler.empty());
    Datum five(5);
    Datum* beyond[] = {&line, &five, &five};
    const ChunkRange extended = value.resolveChunkRange(1, beyond, true);
    EXPECT_EQ(extended.start, 6);
    EXPECT_EQ(extended.end, 6);
    EXPECT_EQ(extended.fillerLength, 2);
}
