// value(): every form, the failures, text from outside that must not crash or
// run away, and the seams for sprites and members.
#include <string>

#include "tests/values/CollectionTestSupport.h"
#include "values/PropListArray.h"
#include "values/PropListMap.h"
#include "values/SymbolTable.h"
#include "values/Tokenizer.h"

using namespace kestrel::values;
using namespace kestrel::values::testing;

namespace {

// Tests here change the process-wide parser settings, and some leave them changed at their end.
// The reset in TearDown keeps such a change out of the next test, also when an assertion ends a
// test early.
class ValueParserTest : public ValuesTest {
  protected:
    void TearDown() override {
        resetValueParserSettings();
        ValuesTest::TearDown();
    }
};

std::string parse(std::string_view text) { return describe(parsed(text)); }

// Reserves the full length first, because the nesting test builds strings of a million pieces.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text.append(piece);
    return text;
}

} // namespace

TEST_F(ValueParserTest, Forms) {
    // Integers outside 32 bits are clamped: 2147483648 reads as 2147483647. An upper-case E starts
    // an exponent only after a decimal point, so "1E3" stops at 1 while "2.5E1" is 25. One float
    // coordinate makes both coordinates of a point float, but rect rounds to whole numbers (0.4 to
    // 0, 0.6 to 1) and also takes the string "3". Colour parts are clamped to 0..255, so 300
    // becomes 255 and -5 becomes 0. In "point(1 2)" the 2 is swallowed as the separator, which
    // leaves 0 for the second coordinate. A trailing comma in a list adds a Void item.
    const std::pair<const char*, const char*> cases[] = {
        {"42", "integer:42"},
        {"-42", "integer:-42"},
        {"- 5", "integer:-5"},
        {"-2147483648", "integer:-2147483648"},
        {"2147483648", "integer:2147483647"},
        {"99999999999999999999", "integer:2147483647"},
        {"-99999999999999999999", "integer:-2147483648"},
        {"007", "integer:7"},
        {"3.5", "float:3.5000"},
        {".5", "float:0.5000"},
        {"5.", "float:5.0000"},
        {"-0.25", "float:-0.2500"},
        {"1e3", "float:1000.0000"},
        {"1E3", "integer:1"},
        {"2.5E1", "float:25.0000"},
        {"1.2.3", "float:1.2000"},
        {"0.1", "float:0.1000"},
        {"\"abc\"", "string:\"abc\""},
        {"\"\"", "string:\"\""},
        {"\"a b, [c]: #d\"", "string:\"a b, [c]: #d\""},
        {"\"abc", "string:\"abc\""}, // no closing quote: to the end
        {"#foo", "symbol:#foo"},
        {"#enterframe", "symbol:#enterFrame"},
        {"#a_1", "symbol:#a_1"},
        {"[1, 2, 3]", "list:[1, 2, 3]"},
        {"[]", "list:[]"},
        {"[ [1], [] , [\"x\", #y]]", "list:[[1], [], [\"x\", #y]]"},
        {"[1,]", "list:[1, <Void>]"},
        {"[:]", "propList:[:]"},
        {"[#a: 1, #b: \"x\"]", "propList:[#a: 1, #b: \"x\"]"},
        {"[#a:[#b:2]]", "propList:[#a: [#b: 2]]"},
        {"point(1, 2)", "point:point(1, 2)"},
        {"point(1.5, 2)", "point:point(1.5000, 2.0000)"},
        {"POINT(1,2)", "point:point(1, 2)"},
        {"point(-1, - 2)", "point:point(-1, -2)"},
        {"point(1 2)", "point:point(1, 0)"}, // separators are consumed whatever they are
        {"rect(0, 0, 10, 20)", "rect:rect(0, 0, 10, 20)"},
        {"Rect(0.4, 0.6, \"3\", -1)", "rect:rect(0, 1, 3, -1)"},
        {"rgb(255, 0, 0)", "color:rgb( 255, 0, 0 )"},
        {"rgb( 300, -5, 128 )", "color:rgb( 255, 0, 128 )"},
        {"paletteIndex(300)", "color:paletteIndex( 255 )"},
        {"paletteindex( 7 )", "color:paletteIndex( 7 )"},
        {"12 apples", "integer:12"},
        {"  \n 12", "integer:12"},
        {"-- comment\n7", "integer:7"},
        {"-- a comment \\\n still the comment\n8", "integer:8"},
        {"\\   \n9", "integer:9"},
        {"[1, -- the second\n 2]", "list:[1, 2]"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse(text), expected) << text;
}

TEST_F(ValueParserTest, Failures) {
    // Every failure gives Void. Spaces and line feeds before a value are skipped, but a tab or
    // carriage return is not. Lists are stricter than point about separators, so "[1 2]" fails. An
    // open quote inside a list runs to the end of the text, which leaves the list without its
    // closing bracket.
    const char* cases[] = {
        "",      "apples", "-abc", "--",    "-",        "+5",       "\t5",        "\r5",         "=5",     "[1 2]",
        "[1, 2", "[1,",    "[",    "[:",    "[:1]",     "[#a 1]",   "[#a: 1, 2]", "[#a: 1, #b]", "[\"abc", "]",
        ",",     ":",      "(1)",  "#a: 1", "sprite 3", "member 1", "nothing(1)", ".",           "/",
    };
    for (const char* text : cases) {
        const Datum result = parsed(text);
        // The one row that succeeds: parsing ends after the first complete value, so ": 1" is
        // ignored just as "apples" is in "12 apples".
        if (std::string_view(text) == "#a: 1") {
            EXPECT_EQ(describe(result), "symbol:#a") << "only the value at the start counts";
            continue;
        }
        EXPECT_EQ(describe(result), "void:<Void>") << text;
    }
}

TEST_F(ValueParserTest, PropertyListKind) {
    // The map kind keeps symbol keys only, so the pairs under "s" and 3 are dropped without
    // failing the parse. The array kind keeps all three pairs in order.
    const Datum map = parsed("[#a: 1, \"s\": 2, 3: 4]");
    EXPECT_NE(dynamic_cast<PropListMap*>(map.object()), nullptr);
    EXPECT_EQ(str(map), "[#a: 1]");
    const Datum array = parsedArray("[#a: 1, \"s\": 2, 3: 4]");
    EXPECT_NE(dynamic_cast<PropListArray*>(array.object()), nullptr);
    EXPECT_EQ(str(array), "[#a: 1, \"s\": 2, 3: 4]");
    // An empty property list comes back as the array kind even where a filled one would be a map.
    EXPECT_NE(dynamic_cast<PropListArray*>(parsed("[:]").object()), nullptr);

    // value() reads the setting the movie keeps up to date.
    EXPECT_NE(dynamic_cast<PropListMap*>(value(Datum("[#a: 1]")).object()), nullptr);
    valueParserSettings().parsedPropListKind = true;
    EXPECT_NE(dynamic_cast<PropListArray*>(value(Datum("[#a: 1]")).object()), nullptr);
    resetValueParserSettings();
    EXPECT_FALSE(valueParserSettings().parsedPropListKind);
}

TEST_F(ValueParserTest, ValueOfAnythingButAStringIsItself) {
    // Objects are compared by address, so returning an equal copy would fail here.
    for (const Datum& x : {Datum(5), Datum(2.5), Datum(), parsed("[1]"), parsed("#a")})
        EXPECT_EQ(value(x).object(), x.object());
    EXPECT_EQ(describe(value(Datum("[1, 2]"))), "list:[1, 2]");
}

TEST_F(ValueParserTest, NewSymbolsAreInterned) {
    const int32_t next = symbolTable().nextSymbolId();
    const Datum symbol = parsed("#neverSeenBefore");
    // The first spelling takes the next id. The later one in capitals finds it, prints in the
    // first spelling and uses up no further id.
    EXPECT_EQ(symbolTable().idOfName("neverseenbefore"), next);
    EXPECT_EQ(str(parsed("#NEVERSEENBEFORE")), "#neverSeenBefore");
    EXPECT_EQ(symbolTable().nextSymbolId(), next + 1);
}

namespace {

// The seams answer with a string that spells out their arguments, so the expected text shows what
// the parser passed on.
Datum spriteSeam(int32_t channel) {
    String text;
    text.format("sprite %d", channel);
    return Datum(text);
}

// The member arrives as a value, and the string form of a string includes its quotes, hence "ball"
// in quotes in the expected text. A castLib of 0 means that none was given.
Datum memberSeam(const Datum& member, int32_t castLib) {
    String text;
    text.format("member %s of %d", member.toString().c_str(), castLib);
    return Datum(text);
}

} // namespace

TEST_F(ValueParserTest, SpriteAndMemberGoThroughTheResolvers) {
    ValueParserSettings settings;
    settings.resolveSprite = spriteSeam;
    settings.resolveMember = memberSeam;
    // The cast library may follow as a second argument or after "of castLib", in any letter case.
    // A missing parenthesis, a word in place of a number or a negative channel gives Void. Inside
    // a list, the comma after "member 5" separates items and does not begin a cast library.
    const std::pair<const char*, const char*> cases[] = {
        {"sprite 3", "string:\"sprite 3\""},
        {"SPRITE(4)", "string:\"sprite 4\""},
        {"sprite (4", "void:<Void>"},
        {"sprite(x)", "void:<Void>"},
        {"sprite x", "void:<Void>"},
        {"sprite -1", "void:<Void>"},
        {"member 5", "string:\"member 5 of 0\""},
        {"member \"ball\" of castLib 2", "string:\"member \"ball\" of 2\""},
        {"member(5, 2)", "string:\"member 5 of 2\""},
        {"member(5) OF CASTLIB 3", "string:\"member 5 of 3\""},
        {"member(5", "void:<Void>"},
        {"member(5, x)", "void:<Void>"},
        {"member 5 of castlib", "void:<Void>"},
        {"member 5 of x 1", "void:<Void>"},
        {"member", "void:<Void>"},
        {"[member 5, 6]", "list:[\"member 5 of 0\", 6]"},
        {"[sprite 1, sprite(2)]", "list:[\"sprite 1\", \"sprite 2\"]"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(describe(parseValue(text, settings)), expected) << text;

    // value() takes its resolvers from the shared settings, not from the local ones above.
    // TearDown removes this one again.
    valueParserSettings().resolveSprite = spriteSeam;
    EXPECT_EQ(describe(value(Datum("sprite 8"))), "string:\"sprite 8\"");
}

TEST_F(ValueParserTest, Tokens) {
    Tokenizer tokens("point ( #sym, \"s\" 12 3.5 - / . : ] [ ) \t");
    const Token expected[] = {Token::Identifier,  Token::LeftParen,  Token::Symbol, Token::Comma,
                              Token::String,      Token::Integer,    Token::Float,  Token::Minus,
                              Token::Slash,       Token::Dot,        Token::Colon,  Token::RightBracket,
                              Token::LeftBracket, Token::RightParen, Token::End,    Token::End};
    // Peeking must not consume: the loop below still starts with the same Identifier. End is
    // expected twice because asking again after the end keeps giving End, and the trailing tab
    // yields no token of its own.
    EXPECT_EQ(tokens.peekToken(), Token::Identifier);
    EXPECT_EQ(tokens.tokenText(), "point");
    for (const Token token : expected)
        EXPECT_EQ(tokens.nextToken(), token);

    Tokenizer symbolTokens("#name");
    EXPECT_TRUE(symbolTokens.expect(Token::Symbol));
    // The "#" marks the kind of token and is not part of its text; the value is a plain string,
    // not yet an interned symbol.
    EXPECT_EQ(describe(symbolTokens.tokenValue()), "string:\"name\"");
    EXPECT_FALSE(symbolTokens.expect(Token::Comma));
}

TEST_F(ValueParserTest, LongNumbersAreRefused) {
    const std::string longest(Tokenizer::kMaxNumberLength, '1');
    EXPECT_EQ(parse(longest), "integer:2147483647");
    // Two characters for "0.", kMaxNumberLength - 3 zeros and the 5 add up to exactly the limit,
    // so this is the longest fraction accepted.
    EXPECT_EQ(parse("0." + std::string(Tokenizer::kMaxNumberLength - 3, '0') + "5"), "float:0.0000");
    EXPECT_EQ(parse(longest + "1"), "void:<Void>");
    EXPECT_EQ(parse(std::string(100000, '9')), "void:<Void>");
    EXPECT_EQ(parse("1." + std::string(1000, '5')), "void:<Void>");
    // A refused number fails the list around it too, rather than becoming a Void item.
    EXPECT_EQ(parse("[1, " + std::string(300, '2') + "]"), "void:<Void>");
    EXPECT_EQ(parse(std::string(300, '.')), "void:<Void>");
}

TEST_F(ValueParserTest, NestingIsBounded) {
    // kMaxValueDepth values nested inside each other are read; one more is not.
    const auto nested = [](int depth) { return repeat("[", depth - 1) + "1" + repeat("]", depth - 1); };
    EXPECT_EQ(parsed(nested(kMaxValueDepth)).typeCode(), sym::kList);
    EXPECT_EQ(parse(nested(kMaxValueDepth + 1)), "void:<Void>");
    // A value nested too deeply makes the whole outer list Void, and the ", 2" after it is never
    // salvaged. In the next line the property list itself is the level too many.
    EXPECT_EQ(parse("[" + nested(kMaxValueDepth + 1) + ", 2]"), "void:<Void>");
    EXPECT_EQ(parse("[#a: " + nested(kMaxValueDepth) + "]"), "void:<Void>");

    // Inputs far deeper must not overflow the stack.
    for (const char* piece : {"[", "point(", "[#a:", "rgb(", "-", "member(", "[1,["}) {
        // Each piece opens another level, so the depth limit has to stop the parser long before
        // the million levels are reached.
        EXPECT_EQ(parse(repeat(piece, 1000000)), "void:<Void>") << piece;
    }
    // Pairs that follow one another do not nest: the first "[]" is a complete value and the rest
    // is left unread.
    EXPECT_EQ(parse(repeat("[]", 1000000)), "list:[]");
}

TEST_F(ValueParserTest, TextIsNeverReadPastItsEnd) {
    // Views into a larger buffer: the parser must stop at the view's end.
    const std::string buffer = "[1, 2]\"x\"]";
    // The view holds "[1, 2" and the closing bracket is the very next byte of the buffer. Reading
    // one byte too far would turn this failure into a list.
    EXPECT_EQ(describe(parseValue(std::string_view(buffer).substr(0, 5), {})), "void:<Void>");
    // This view ends before the closing quote, so the string runs to the end of the view; with a
    // length of 1 only the opening quote is left and the string is empty.
    EXPECT_EQ(describe(parseValue(std::string_view(buffer).substr(6, 2), {})), "string:\"x\"");
    EXPECT_EQ(describe(parseValue(std::string_view(buffer).substr(6, 1), {})), "string:\"\"");
    const std::string number = "123456";
    EXPECT_EQ(describe(parseValue(std::string_view(number).substr(0, 3), {})), "integer:123");
    // The backslash announces a continuation line that never comes, so looking for that line must
    // stop at the end as well.
    const std::string comment = "--\\";
    EXPECT_EQ(describe(parseValue(comment, {})), "void:<Void>");
    const std::string continuation = "\\";
    EXPECT_EQ(describe(parseValue(continuation, {})), "void:<Void>");
    // Zero bytes are ordinary characters that start no token.
    const std::string withZero("[1,\0 2]", 7);
    EXPECT_EQ(describe(parseValue(withZero, {})), "void:<Void>");
    const std::string quotedZero("\"a\0b\"", 5);
    // Two quotes and the three characters a, zero and b: the zero byte neither ends the string nor
    // gets lost.
    EXPECT_EQ(parsed(quotedZero).toString().length(), 5);
}
