// Arguments a script can pass that must neither crash, overflow nor touch
// memory outside a text (run under AddressSanitizer and UBSan in CI).
#include <chrono>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Alert.h"
#include "tests/values/ValuesTest.h"

using namespace kestrel::values;
using kestrel::values::testing::describe;
using kestrel::values::testing::text;

namespace {

class BadInputTest : public kestrel::values::testing::ValuesTest {};

// The cast is unchecked, so call this only on a value known to hold a string. It returns the held
// object itself, not a copy, so edits made through the Datum show up in it.
String& stringOf(const Datum& value) { return *static_cast<String*>(value.object()); }

const int32_t kChunkTypes[] = {sym::kChar, sym::kWord, sym::kLine, sym::kItem};
// The two largest values are there to catch arithmetic on positions, since adding 1 or 2 to them
// would overflow. 1000 lies past the end of the texts used here without being extreme.
const int32_t kExtremes[] = {INT_MIN, -1, 0, 1, 2, 3, 1000, 2147483646, INT_MAX};

} // namespace

// Runs 4 chunk types against 9 * 9 position pairs. A chunk is part of its source, so it can never
// be longer, whatever the positions are.
TEST_F(BadInputTest, ExtremeChunkPositionsOnReads) {
    const Datum value("one two,three\rfour five,six\r");
    for (const int32_t type : kChunkTypes) {
        for (const int32_t first : kExtremes) {
            for (const int32_t last : kExtremes) {
                const Datum chunk = value.callv(sym::kGetChunk, {type, first, last});
                ASSERT_EQ(chunk.typeCode(), sym::kString);
                EXPECT_LE(stringOf(chunk).length(), stringOf(value).length());
                // The result is ignored; this call only has to survive the extreme positions.
                value.callv(sym::kChar, {first, last});
            }
        }
    }
    EXPECT_EQ(stringOf(value).length(), 28);
}

TEST_F(BadInputTest, ExtremeChunkPositionsOnDeletes) {
    for (const int32_t type : kChunkTypes) {
        for (const int32_t first : kExtremes) {
            for (const int32_t last : kExtremes) {
                // Built anew for each pair, because a delete changes the text and would leave less
                // for later pairs to work on. 18 is the starting length, so a delete must never
                // make the text grow.
                const Datum value("one two,three\rfour");
                value.callv(sym::kDelChunk, {type, first, last});
                EXPECT_LE(stringOf(value).length(), 18);
            }
        }
    }
}

TEST_F(BadInputTest, ExtensionBeyondTheLimitChangesNothing) {
    // Words are left out because a word position past the end adds no filler and so cannot reach
    // the limit.
    for (const int32_t type : {sym::kChar, sym::kLine, sym::kItem}) {
        for (const int32_t method : {sym::kSetChunk, sym::kPutAfterChunk, sym::kPutBeforeChunk}) {
            // A new capture for each call, so an alert raised by an earlier combination cannot
            // satisfy this one.
            kestrel::platform::AlertCapture alerts;
            const Datum value("abc");
            value.callv(method, {type, INT_MAX, INT_MAX, "x"});
            EXPECT_EQ(text(stringOf(value)), "abc");
            EXPECT_TRUE(alerts.contains("longer than the limit")) << alerts.text();
        }
    }
    // Triples that each stay below the limit but together pass it.
    kestrel::platform::AlertCapture alerts;
    // Each position alone needs about half the limit in filler, but the returns for the line and
    // the spaces for the character add up to more than kMaxLength. The check must therefore look
    // at the sum over all triples.
    const int32_t half = String::kMaxLength / 2 + 10;
    const Datum value("abc");
    value.callv(sym::kSetChunk, {sym::kLine, half, half, sym::kChar, half, half, "x"});
    EXPECT_EQ(text(stringOf(value)), "abc");
    EXPECT_TRUE(alerts.contains("longer than the limit"));
}

TEST_F(BadInputTest, ExtensionByMillionsOfCharacters) {
    const Datum value("ab");
    value.callv(sym::kSetChunk, {sym::kChar, 3000000, 3000000, "x"});
    const String& result = stringOf(value);
    ASSERT_EQ(result.length(), 3000000);
    // Positions count from 1 and indexes from 0: the filler runs from index 2 to 2999998, and the
    // x at position 3000000 sits at index 2999999.
    EXPECT_EQ(result[2], ' ');
    EXPECT_EQ(result[2999998], ' ');
    EXPECT_EQ(result[2999999], 'x');
    value.callv(sym::kSetChunk, {sym::kLine, 2000000, 2000000, "y"});
    EXPECT_EQ(stringOf(value).lineCount(), 2000000);
    EXPECT_EQ(describe(value.getProp(sym::kLastLine)), "string:\"y\"");
    // The largest text that fits is accepted.
    const Datum full("");
    full.callv(sym::kSetChunk, {sym::kChar, String::kMaxLength, String::kMaxLength, "z"});
    EXPECT_EQ(stringOf(full).length(), String::kMaxLength);
}

TEST_F(BadInputTest, GrowingMethodsStopAtTheLimit) {
    const Datum value("");
    // Leaves room for exactly one more character. Each two-character insertion below must then be
    // refused as a whole, not cut to fit, while the single character afterwards still goes in.
    value.callv(sym::kSetChunk, {sym::kChar, String::kMaxLength - 1, String::kMaxLength - 1, "y"});
    ASSERT_EQ(stringOf(value).length(), String::kMaxLength - 1);
    kestrel::platform::AlertCapture alerts;
    EXPECT_TRUE(value.callv(sym::kConcat, {"12"}).isVoid());
    value.callv(sym::kPutAfter, {"12"});
    value.callv(sym::kPutBefore, {"12"});
    value.callv(sym::kPutAfterChunk, {sym::kChar, 1, 1, "12"});
    EXPECT_EQ(stringOf(value).length(), String::kMaxLength - 1);
    value.callv(sym::kPutAfter, {"1"});
    EXPECT_EQ(stringOf(value).length(), String::kMaxLength);
    // Runtime text operations cut at the limit instead.
    String copy(stringOf(value));
    copy.append("more");
    EXPECT_EQ(copy.length(), String::kMaxLength);
    EXPECT_TRUE(alerts.contains("was cut"));
    EXPECT_EQ(stringOf(value).toString().length(), String::kMaxLength);
}

TEST_F(BadInputTest, FormatWithLongTexts) {
    const std::string big(String::kMaxLength - 10, 'q');
    String value;
    // The two texts together need 2 * kMaxLength - 20 characters, so the result is cut at the
    // limit. Checking the last character shows that the text is filled right up to the cut.
    value.format("%s%s", big.c_str(), big.c_str());
    EXPECT_EQ(value.length(), String::kMaxLength);
    EXPECT_EQ(value[String::kMaxLength - 1], 'q');
    value.format("%s|%d", std::string(1000000, 'r').c_str(), 7);
    // One million characters, the bar and one digit make 1000002, so the digit is at index
    // 1000001.
    EXPECT_EQ(value.length(), 1000002);
    EXPECT_EQ(value[1000001], '7');
}

TEST_F(BadInputTest, SearchesStayLinear) {
    // A needle that almost matches everywhere: quadratic search would take minutes.
    const std::string haystack(4000000, 'a');
    // The needle differs from the haystack only in its last character, so a naive search would
    // compare about 200000 characters at each of nearly four million starts.
    std::string needle(200000, 'a');
    needle += 'b';
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(String::offsetOf(haystack, needle), 0);
    // Offsets count from 1 and 0 means not found. The only b comes at the very end, so the match
    // can start only after all 4000000 leading characters.
    EXPECT_EQ(String::offsetOf(haystack + needle, needle), 4000001);
    const Datum hay{String(std::string_view(haystack))};
    EXPECT_EQ(describe(hay.callv(sym::kContains, {String(std::string_view(needle))})), "integer:0");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(BadInputTest, NumbersAtTheEdges) {
    // The true quotient 2147483648 does not fit in 32 bits, so the result wraps back to INT_MIN.
    // In C++ both this division and its remainder are undefined, so neither may reach the plain
    // operator.
    EXPECT_EQ(describe(divide(Datum(INT_MIN), Datum(-1))), "integer:-2147483648");
    EXPECT_EQ(describe(arithmetic(sym::kMod, Datum(INT_MIN), Datum(-1))), "integer:0");
    EXPECT_EQ(describe(arithmetic(sym::kMod, Datum(INT_MIN), Datum(-1.6))), "integer:0");
    EXPECT_EQ(describe(arithmetic(sym::kMod, Datum(-2147483648.0), Datum("-1"))), "integer:0");
    EXPECT_EQ(describe(multiply(Datum(INT_MIN), Datum(-1))), "integer:-2147483648");
    EXPECT_EQ(describe(subtract(Datum(0), Datum(INT_MIN))), "integer:-2147483648");
    // Conversion to integer clamps to the nearest end of the range, where arithmetic wraps.
    EXPECT_EQ(Datum(1e300).toInteger(), INT_MAX);
    EXPECT_EQ(Datum("-2147483649").toInteger(), INT_MIN);
    EXPECT_EQ(Datum(std::string(100000, '9').c_str()).toInteger(), INT_MAX);
    EXPECT_EQ(String(std::string(100000, '9')).toFloat(), HUGE_VAL);
    kestrel::platform::AlertCapture alerts;
    // Only the type is checked: a divisor far outside the integer range must still give an
    // integer.
    EXPECT_TRUE(arithmetic(sym::kMod, Datum(5), Datum(1e300)).typeCode() == sym::kInteger);
}
