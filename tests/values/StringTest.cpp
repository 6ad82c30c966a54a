/*
 * Pins down the script-visible behaviour of strings and the C++ interface of String beneath it.
 * Script-side tests wrap text in a Datum and use callv, getProp or compare, while the others build
 * String objects directly. Both sides share the 1-based, inclusive character ranges, and item
 * splitting follows the delimiter in the shared valueSettings(). Several tests check identity as
 * well as text: copies of a Datum share one String, which the put methods edit in place, whereas
 * concatenation and duplicate() produce a separate object.
 */
#include <climits>
#include <cmath>
#include <string>

#include "platform/Alert.h"
#include "tests/values/ValuesTest.h"
#include "values/SymbolObject.h"

using namespace kestrel::values;
using kestrel::values::testing::describe;
using kestrel::values::testing::text;

namespace {

class StringTest : public kestrel::values::testing::ValuesTest {};

// The cast is unchecked, so the value must hold a String. The reference points into the object
// held by the Datum: edits through it reach every Datum sharing that object, and it must not
// outlive the last of them.
String& stringOf(const Datum& value) { return *static_cast<String*>(value.object()); }

} // namespace

TEST_F(StringTest, StringFormIsQuoted) {
    EXPECT_EQ(text(Datum("abc").toString()), "\"abc\"");
    EXPECT_EQ(text(Datum("").toString()), "\"\"");
    EXPECT_EQ(describe(Datum("abc").getProp(sym::kIlk)), "symbol:#string");
}

// A reading takes the longest number at the start, after blanks, and ignores the rest. The integer
// reading stops at the first non-digit, so "1e3" is 1 as an integer and 1000 as a float. An
// exponent without digits is dropped, ".5" has no integer reading, and the words inf and nan are
// no numbers.
TEST_F(StringTest, NumberReadings) {
    struct Case {
        const char* text;
        bool isInteger;
        int32_t integer;
        bool isFloat;
        double number;
    };
    const Case cases[] = {
        {"12abc", true, 12, true, 12.0},
        {"abc12", false, 0, false, 0.0},
        {"  -7", true, -7, true, -7.0},
        {"\t\r\n 3", true, 3, true, 3.0},
        {"+5", true, 5, true, 5.0},
        {"-", false, 0, false, 0.0},
        {"", false, 0, false, 0.0},
        {".5", false, 0, true, 0.5},
        {"-.5x", false, 0, true, -0.5},
        {"5.", true, 5, true, 5.0},
        {".", false, 0, false, 0.0},
        {"1e3", true, 1, true, 1000.0},
        {"1e", true, 1, true, 1.0},
        {"2.5E-1", true, 2, true, 0.25},
        {"0x10", true, 0, true, 0.0},
        {"inf", false, 0, false, 0.0},
        {"nan", false, 0, false, 0.0},
        {"99999999999", true, INT_MAX, true, 99999997952.0},
        {"-99999999999999999999999", true, INT_MIN, true, static_cast<double>(-1e23f)},
        {"1e39", true, 1, true, HUGE_VAL},
        {"0.1", true, 0, true, static_cast<double>(0.1f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String value(c.text);
        EXPECT_EQ(value.isInteger(), c.isInteger);
        // A failed reading must give 0, so only the flag tells "abc12" from a text that really
        // says 0. Integers too large for 32 bits stop at INT_MAX or INT_MIN.
        EXPECT_EQ(value.toInteger(), c.integer);
        EXPECT_EQ(value.isFloat(), c.isFloat);
        // The comparison is exact, which is why the table spells out single-precision results:
        // 99999999999 becomes 99999997952, its nearest float, and 1e39 exceeds the float range and
        // becomes infinity.
        EXPECT_EQ(value.toFloat(), c.number);
    }
}

// Mode 0 ignores case and mode 1 compares exact bytes: "a" precedes "B" in mode 0 but follows it
// in mode 1, as 97 is above 66. The "_" row fixes the folding direction, since 95 lies below 'a'
// but above 'Z'. Against a number the string is read as one, so "10" is greater than 9 in both
// modes, although its text would sort first.
TEST_F(StringTest, ComparisonModes) {
    struct Case {
        Datum a;
        Datum b;
        int mode0;
        int mode1;
    };
    const Case cases[] = {
        {"ABC", "abc", 0, -1}, {"abc", "ABC", 0, 1},       {"b", "A", 1, 1},
        {"a", "B", -1, 1},     {"ab", "abc", -1, -1},      {"", "", 0, 0},
        {"_", "a", -1, -1},  // letters fold to lower case
        {"\xE9", "a", 1, 1}, // bytes above 127 compare unsigned
        {"10", 9, 1, 1},       {"x", 9, -10, -10},         {"10", 10.0, 0, 0},
        {"0.1", 0.1, 1, 1},    {"abc", Datum(), -10, -10}, {"loc", symbolValue(sym::kLoc), -10, -10},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        EXPECT_EQ(c.a.object()->compare(c.b, 0), c.mode0);
        EXPECT_EQ(c.a.object()->compare(c.b, 1), c.mode1);
    }
    const Datum upper("ABC");
    const Datum lower("abc");
    // Equality between Datum strings ignores case, in line with mode 0, unlike the exact C++
    // equality of String.
    EXPECT_TRUE(upper == lower);
    EXPECT_FALSE(upper < lower);
    EXPECT_TRUE(upper <= lower);
    EXPECT_FALSE(upper >= lower);
    EXPECT_TRUE(Datum("b") > Datum("A"));
}

TEST_F(StringTest, Methods) {
    struct Case {
        const char* text;
        int32_t method;
        // An initializer_list doesn't own its elements. They live long enough here because the
        // rows are initialized directly in the local array; rows copied into a std::vector would
        // be left with dangling args.
        std::initializer_list<Datum> args;
        const char* expected;
    };
    // For kOffset the receiver is the text to find and the argument the text to search, the
    // reverse of kContains. The position counts from 1, and 0 means not found. Concatenation turns
    // its argument into text, but kOffset doesn't: "1" isn't found in the integer 123. Range
    // bounds are converted to integers, so "2" and 2.6 select characters 2 to 3.
    const Case cases[] = {
        {"hello", sym::kLength, {}, "integer:5"},
        {"hello", sym::kIlk, {1, 2}, "symbol:#string"},
        {"ab", sym::kConcat, {"cd"}, "string:\"abcd\""},
        {"ab", sym::kConcat, {12}, "string:\"ab12\""},
        {"ab", sym::kConcat, {symbolValue(sym::kLoc)}, "string:\"ab#loc\""},
        {"ab", sym::kConcat, {2.5}, "string:\"ab2.5000\""},
        {"Hello", sym::kContains, {"ELL"}, "integer:1"},
        {"Hello", sym::kContains, {"xyz"}, "integer:0"},
        {"Hello", sym::kContains, {""}, "integer:1"},
        {"Hello", sym::kStarts, {"he"}, "integer:1"},
        {"Hello", sym::kStarts, {"ll"}, "integer:0"},
        {"ll", sym::kOffset, {"hello"}, "integer:3"},
        {"LL", sym::kOffset, {"hello"}, "integer:3"},
        {"z", sym::kOffset, {"hello"}, "integer:0"},
        {"1", sym::kOffset, {123}, "integer:0"},
        {"hello", sym::kChar, {2, 3}, "string:\"el\""},
        {"hello", sym::kChars, {0, 3}, "string:\"hello\""},
        {"hello", sym::kChar, {4, 99}, "string:\"lo\""},
        {"hello", sym::kChar, {9, 9}, "string:\"\""},
        {"hello", sym::kChar, {3, 2}, "string:\"\""},
        {"hello", sym::kChar, {"2", 2.6}, "string:\"el\""},
        {"a\rb", sym::kLineCount, {}, "integer:2"},
        {"a,b", sym::kItemCount, {7}, "integer:2"},
        {" a b ", sym::kWordCount, {}, "integer:2"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        const Datum value(c.text);
        EXPECT_EQ(describe(value.callv(c.method, c.args)), c.expected);
        EXPECT_EQ(text(stringOf(value)), c.text) << "these methods leave the string alone";
    }
}

TEST_F(StringTest, WrongArgumentCountsAndUnknownMethodsAreNotHandled) {
    String value("hello");
    Datum one(1);
    // Three entries cover the largest argument count in the table; a row with more would need a
    // longer array.
    Datum* args[] = {&one, &one, &one};
    struct Case {
        int32_t method;
        int argc;
    };
    const Case cases[] = {
        {sym::kLength, 1}, {sym::kConcat, 0}, {sym::kConcat, 2}, {sym::kContains, 2}, {sym::kStarts, 0},
        {sym::kOffset, 2}, {sym::kChar, 1},   {sym::kChars, 3},  {sym::kPutAfter, 2},
    };
    for (const Case& c : cases) {
        // The marker text shows whether a refused call wrote to its result. A wrong argument count
        // must leave it alone.
        Datum result("untouched");
        EXPECT_FALSE(value.call(c.method, c.argc, result, args, true)) << c.method;
        EXPECT_EQ(describe(result), "string:\"untouched\"");
    }
    Datum result("untouched");
    // Here the result is overwritten although the call fails, so a caller has to check the
    // returned bool before using the result.
    EXPECT_FALSE(value.call(sym::kLocH, 0, result, args, true));
    EXPECT_EQ(describe(result), "integer:0") << "an unknown method leaves the zero value";
    EXPECT_FALSE(value.setProp(sym::kLength, Datum(3)));
}

// The edit changes the shared String itself, so sharer, which is never called, also reads
// "1middle".
TEST_F(StringTest, PutAfterAndPutBeforeEditInPlaceForEveryHolder) {
    const Datum value("mid");
    const Datum sharer(value);
    EXPECT_EQ(describe(value.callv(sym::kPutAfter, {"dle"})), "string:\"middle\"");
    EXPECT_EQ(describe(value.callv(sym::kPutBefore, {1})), "string:\"1middle\"");
    EXPECT_EQ(text(stringOf(sharer)), "1middle");
    // The argument is the very object being edited, so its text must be taken as it was before the
    // append: 7 characters become 14.
    EXPECT_EQ(describe(value.callv(sym::kPutAfter, {value})), "string:\"1middle1middle\"");
    const Datum joined = value.callv(sym::kConcat, {"!"});
    // Concatenation has to create a new object; editing the receiver would change the text for
    // each Datum that shares it.
    EXPECT_NE(joined.object(), value.object());
}

// Only a carriage return separates lines, but words also break at spaces, tabs and line feeds.
// Separators delimit rather than end a chunk: "a\r" has a second, empty line and "a,,b" has three
// items. Runs of blanks, by contrast, make no empty words, so an empty text has one line and one
// item but no words.
TEST_F(StringTest, Properties) {
    struct Case {
        const char* text;
        int32_t prop;
        const char* expected;
    };
    const Case cases[] = {
        {"hello", sym::kLength, "integer:5"},         {"hello", sym::kCharCount, "integer:5"},
        {"hello", sym::kIlk, "symbol:#string"},       {"", sym::kLineCount, "integer:1"},
        {"a\r", sym::kLineCount, "integer:2"},        {"a\nb", sym::kLineCount, "integer:1"},
        {"", sym::kItemCount, "integer:1"},           {"a,,b", sym::kItemCount, "integer:3"},
        {"", sym::kWordCount, "integer:0"},           {"  hi there ", sym::kWordCount, "integer:2"},
        {"a\tb\nc\rd", sym::kWordCount, "integer:4"}, {"one\rtwo\rthree", sym::kLastLine, "string:\"three\""},
        {"one\r", sym::kLastLine, "string:\"\""},     {"hello", sym::kLastChar, "string:\"o\""},
        {"", sym::kLastChar, "string:\"\""},          {"  hi there ", sym::kLastWord, "string:\"there\""},
        {"   ", sym::kLastWord, "string:\"   \""}, // no words: chunk 0 selects the whole text
        {"a,b,c", sym::kLastItem, "string:\"c\""},    {"hello", sym::kLocH, "void:<Void>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe(Datum(c.text).getProp(c.prop)), c.expected);
    }
}

TEST_F(StringTest, ItemDelimiterSetting) {
    // Counts and chunks read the setting at the time of the call, so each change takes effect on
    // the next line without new strings being involved.
    valueSettings().itemDelimiter = ";";
    EXPECT_EQ(String("a;b,c;d").itemCount(), 3);
    EXPECT_EQ(describe(Datum("a;b,c;d").getProp(sym::kLastItem)), "string:\"d\"");
    valueSettings().itemDelimiter = "";
    EXPECT_EQ(String("a;b,c").itemCount(), 1) << "without a delimiter a text is one item";
    EXPECT_EQ(describe(Datum("a;b").getProp(sym::kLastItem)), "string:\"a;b\"");
    valueSettings().itemDelimiter = "::";
    // Delimiters match without overlapping: ":::" holds one "::" and a leftover colon, which gives
    // three items and not four.
    EXPECT_EQ(String("a::b:::c").itemCount(), 3);
}

// Both bounds count from 1 and are inclusive, so 2 to 3 of "hello" is "el". A bound below 1
// selects the whole text, a last position past the end is cut back, and a range that starts past
// the end or runs backwards is empty. The INT_MIN to INT_MAX row requires these checks to come
// before any length is calculated, as last - first would overflow.
TEST_F(StringTest, SubstringConstructor) {
    const String hello("hello");
    struct Case {
        int32_t first;
        int32_t last;
        const char* expected;
    };
    const Case cases[] = {
        {2, 3, "el"},
        {0, 3, "hello"},
        {2, 0, "hello"},
        {-5, -1, "hello"},
        {4, 99, "lo"},
        {5, 5, "o"},
        {6, 6, ""},
        {9, 9, ""},
        {3, 2, ""},
        {1, INT_MAX, "hello"},
        {INT_MAX, INT_MAX, ""},
        {INT_MIN, INT_MAX, "hello"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(String(hello, c.first, c.last)), c.expected) << c.first << " " << c.last;
}

TEST_F(StringTest, TextOperations) {
    String value("Hello");
    value.append(", ").append(String("World"));
    EXPECT_EQ(text(value), "Hello, World");
    EXPECT_EQ(text(value + "!"), "Hello, World!");
    EXPECT_EQ(text("> " + value), "> Hello, World");
    EXPECT_EQ(text(String("a") + String("b")), "ab");
    // Indexing counts from 0, unlike ranges and offsets. Any index outside the text, negative ones
    // included, yields '\0' instead of reading past the buffer.
    EXPECT_EQ(value[0], 'H');
    EXPECT_EQ(value[-1], '\0');
    EXPECT_EQ(value[value.length()], '\0');
    EXPECT_EQ(value[1000], '\0');
    value.toLower();
    EXPECT_EQ(text(value), "hello, world");
    EXPECT_TRUE(String::equalsIgnoreCase("LoC", "lOc"));
    EXPECT_FALSE(String::equalsIgnoreCase("loc", "locH"));
    // The text to search comes first here, the opposite of the kOffset method. An empty search
    // text is found at position 1.
    EXPECT_EQ(String::offsetOf("Hello", "LLO"), 3);
    EXPECT_EQ(String::offsetOf("Hello", "x"), 0);
    EXPECT_EQ(String::offsetOf("", "x"), 0);
    EXPECT_EQ(String::offsetOf("abc", ""), 1);
    EXPECT_TRUE(value == "hello, world");
    EXPECT_FALSE(value == String("Hello, World")) << "C++ equality is exact";
    const String& alias = value;
    // This is a self-assignment through a reference: an implementation that released its buffer
    // before copying would lose the text.
    value = alias;
    EXPECT_EQ(text(value), "hello, world");
    value = "x";
    EXPECT_EQ(text(value), "x");
    value = static_cast<const char*>(nullptr);
    EXPECT_TRUE(value.isEmpty());
    // With an explicit length a zero byte is ordinary content, so all three characters stay. A
    // negative length counts as empty.
    EXPECT_EQ(text(String("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_TRUE(String("abc", -1).isEmpty());
}

TEST_F(StringTest, Format) {
    String value;
    value.format("%d-%s-%.2f", 42, "x", 1.5);
    EXPECT_EQ(text(value), "42-x-1.50");
    // Longer than the first work buffer of 100 bytes.
    const std::string longText(5000, 'z');
    // Each call replaces the earlier text instead of adding to it, hence 5000 characters plus two
    // brackets.
    value.format("[%s]", longText.c_str());
    EXPECT_EQ(value.length(), 5002);
    EXPECT_EQ(value[0], '[');
    EXPECT_EQ(value[5001], ']');
    // Output of length zero is a valid result and must clear the previous text, not be taken for a
    // failure.
    value.format("%s", "");
    EXPECT_TRUE(value.isEmpty());
}

// Thousands of one-character appends force the buffer to grow repeatedly, so text lost or
// misplaced during a reallocation shows up in the comparison.
TEST_F(StringTest, AppendingPieceByPieceKeepsTheText) {
    String value;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        const char piece[] = {static_cast<char>('a' + i % 26), '\0'};
        value.append(piece);
        expected += piece;
    }
    EXPECT_EQ(text(value), expected);
    // Growing may move the buffer that is also the source, so the append must not read through a
    // pointer to the old one. The text doubles to 6000 characters.
    value.append(value); // appending itself
    EXPECT_EQ(text(value), expected + expected);
}

TEST_F(StringTest, CopiesAndMovesAreIndependent) {
    String original(std::string(100, 'q'));
    String copy(original);
    copy.toLower();
    String moved(std::move(copy));
    EXPECT_TRUE(copy.isEmpty()); // NOLINT(bugprone-use-after-move): moved-from is empty by contract
    EXPECT_EQ(moved.length(), 100);
    original = std::move(moved);
    EXPECT_EQ(original.length(), 100);
    const Datum value(original);
    // Unlike copying a Datum, which shares the object, duplicate() must give a String of its own:
    // the appended "!" leaves the first at 100 characters.
    const Datum duplicate = value.duplicate();
    stringOf(duplicate).append("!");
    EXPECT_EQ(stringOf(value).length(), 100);
}
