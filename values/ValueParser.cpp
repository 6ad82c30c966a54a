/*
 * Reads the one value a text starts with by recursive descent. parseValue() counts the nesting and
 * hands over to parseUnnested(), which chooses a branch by the peeked token; lists, pairs,
 * arguments and members come back to parseValue() for their parts. The methods move one shared
 * tokenizer forward and never rewind it, so a caller goes on wherever a part stopped. A part that
 * cannot be read is simply a void, which may end up as a list item.
 */
#include "values/ValueParser.h"

#include <vector>

#include "values/ColorObject.h"
#include "values/List.h"
#include "values/PointObject.h"
#include "values/PropListArray.h"
#include "values/PropListMap.h"
#include "values/RectObject.h"
#include "values/String.h"
#include "values/SymbolTable.h"
#include "values/Tokenizer.h"

namespace kestrel::values {

namespace {

constinit ValueParserSettings settings;

bool named(std::string_view text, std::string_view name) { return String::equalsIgnoreCase(text, name); }

// A recursive-descent parser over the tokenizer, one value at a time. Its state
// lives for one call of value(), so a resolver may parse again.
class ValueParser {
  public:
    ValueParser(std::string_view text, const ValueParserSettings& options) noexcept
        : tokens_(text), options_(options) {}

    Datum parse() {
        Datum result = parseValue();
        // Past the limit an enclosing form may still have been built around a void, so the partial
        // result is dropped here.
        return tooDeep_ ? Datum() : result;
    }

  private:
    Datum parseValue();
    Datum parseUnnested();
    Datum parseNegative();
    Datum parseList();
    Datum parsePropList(Datum firstKey);
    Datum parseConstructor(std::string_view name);
    Datum parseSprite();
    Datum parseMember();
    // The values between "(" and ")" separated by commas; the separators are
    // consumed whatever they are.
    void parseArguments(Datum* values, int count);

    Tokenizer tokens_;
    // A reference, so the settings must outlive the parser; the free parseValue() keeps both
    // within one call.
    const ValueParserSettings& options_;
    int depth_ = 0;
    // Set once the nesting passed kMaxValueDepth: from then on every value is
    // void and the whole result is void.
    bool tooDeep_ = false;
};

Datum ValueParser::parseValue() {
    if (tooDeep_) return Datum();
    // depth_ counts the open calls, so the innermost value counts too: a number inside 255 lists
    // is read, inside 256 it is one level too many. Arguments and members nest through here as
    // well.
    if (depth_ >= kMaxValueDepth) {
        tooDeep_ = true;
        return Datum();
    }
    ++depth_;
    Datum result = parseUnnested();
    --depth_;
    return result;
}

Datum ValueParser::parseUnnested() {
    switch (tokens_.peekToken()) {
    case Token::Integer:
        tokens_.nextToken();
        // Take the value before the next peek: a peek scans ahead, and the tokenizer keeps only
        // the last literal.
        return Datum(tokens_.integerValue());
    case Token::Float:
        tokens_.nextToken();
        return Datum(tokens_.floatValue());
    case Token::String:
        tokens_.nextToken();
        return Datum(String(tokens_.tokenText()));
    case Token::Symbol:
        tokens_.nextToken();
        return internSymbol(tokens_.tokenText());
    case Token::Minus:
        tokens_.nextToken();
        return parseNegative();
    case Token::LeftBracket:
        tokens_.nextToken();
        return parseList();
    case Token::Identifier:
        tokens_.nextToken();
        return parseConstructor(tokens_.tokenText());
    default:
        // The token was only peeked, so the caller still meets it: in "[1,]" the "]" gives a void
        // second item and then closes the list.
        return Datum();
    }
}

Datum ValueParser::parseNegative() {
    switch (tokens_.peekToken()) {
    case Token::Integer:
        tokens_.nextToken();
        // 0 - n on the magnitude, so that -2147483648 reads back.
        return Datum(static_cast<int32_t>(-tokens_.integerMagnitude()));
    case Token::Float:
        tokens_.nextToken();
        // Subtracting from 0.0 turns "-0.0" into a plain positive zero.
        return Datum(0.0 - tokens_.floatValue());
    default:
        return Datum();
    }
}

Datum ValueParser::parseList() {
    const Token first = tokens_.peekToken();
    if (first == Token::Colon) {
        // Only "[:]" may start with a colon: the empty property list, always of the array kind.
        tokens_.nextToken();
        if (tokens_.nextToken() != Token::RightBracket) return Datum();
        return makePropListArray();
    }
    // Needs its own branch: parseValue() would give void here, and the list would hold one void
    // item.
    if (first == Token::RightBracket) {
        tokens_.nextToken();
        return makeList({});
    }
    Datum firstValue = parseValue();
    if (tokens_.peekToken() == Token::Colon) return parsePropList(std::move(firstValue));

    std::vector<Datum> items;
    items.push_back(std::move(firstValue));
    for (;;) {
        switch (tokens_.nextToken()) {
        case Token::RightBracket:
            return makeList(std::move(items));
        case Token::Comma:
            items.push_back(parseValue());
            break;
        default:
            // The end token lands here too, so an unclosed "[1, 2" is void.
            return Datum();
        }
    }
}

Datum ValueParser::parsePropList(Datum firstKey) {
    Datum list = options_.parsedPropListKind ? makePropListArray() : makePropListMap();
    auto* array = options_.parsedPropListKind ? static_cast<PropListArray*>(list.object()) : nullptr;
    auto* map = options_.parsedPropListKind ? nullptr : static_cast<PropListMap*>(list.object());
    Datum key = std::move(firstKey);
    for (;;) {
        if (tokens_.nextToken() != Token::Colon) return Datum();
        const Datum value = parseValue();
        if (array != nullptr) {
            array->addProp(key, value);
        } else {
            map->addProp(key, value); // keys that are not symbols are dropped
        }
        // Anything but "]" separates the pairs.
        if (tokens_.nextToken() == Token::RightBracket) return list;
        // A missing key shows at the top of the loop: after "[#a: 1,]" the key is void and "]" is
        // not a colon, so the whole list is void, unlike a plain list with a trailing comma.
        key = parseValue();
    }
}

// values must have room for count entries. Too few arguments still fill them all: "rect(1, 2)"
// reads 1 and 2, takes ")" in place of a comma, and leaves void in the last two, which counts as
// 0.
void ValueParser::parseArguments(Datum* values, int count) {
    tokens_.expect(Token::LeftParen);
    for (int i = 0; i < count; ++i) {
        if (i > 0) tokens_.expect(Token::Comma);
        values[i] = parseValue();
    }
    tokens_.expect(Token::RightParen);
}

Datum ValueParser::parseConstructor(std::string_view name) {
    Datum args[4];
    if (named(name, "point")) {
        parseArguments(args, 2);
        return pointFromValues(args[0], args[1]);
    }
    if (named(name, "rect")) {
        parseArguments(args, 4);
        return makeRect(args[0].toInteger(), args[1].toInteger(), args[2].toInteger(), args[3].toInteger());
    }
    if (named(name, "rgb")) {
        parseArguments(args, 3);
        return makeRgb(args[0].toInteger(), args[1].toInteger(), args[2].toInteger());
    }
    if (named(name, "paletteIndex")) {
        parseArguments(args, 1);
        return makePaletteIndex(args[0].toInteger());
    }
    if (named(name, "sprite")) return parseSprite();
    if (named(name, "member")) return parseMember();
    // An unknown name is consumed but nothing after it: "[foo, 1]" is a list of void and 1.
    return Datum();
}

Datum ValueParser::parseSprite() {
    int32_t channel = 0;
    const Token first = tokens_.nextToken();
    if (first == Token::Integer) {
        channel = tokens_.integerValue();
    } else if (first == Token::LeftParen) {
        // Only an integer literal will do: in "sprite(-1)" the minus is a token of its own, so the
        // result is void.
        if (tokens_.nextToken() != Token::Integer) return Datum();
        channel = tokens_.integerValue();
        if (tokens_.nextToken() != Token::RightParen) return Datum();
    } else {
        return Datum();
    }
    return options_.resolveSprite == nullptr ? Datum() : options_.resolveSprite(channel);
}

Datum ValueParser::parseMember() {
    int32_t castLib = 0;
    const bool bracketed = tokens_.peekToken() == Token::LeftParen;
    if (bracketed) tokens_.nextToken();
    const Datum member = parseValue();
    if (bracketed) {
        // ", k" is read only inside the parentheses, where it cannot be the
        // comma of a list around the member.
        if (tokens_.peekToken() == Token::Comma) {
            tokens_.nextToken();
            if (tokens_.nextToken() != Token::Integer) return Datum();
            castLib = tokens_.integerValue();
        }
        if (tokens_.nextToken() != Token::RightParen) return Datum();
    }
    // The peek has just scanned the identifier, so tokenText() is its text; any other word stays
    // unread. This clause is read last, so "member(2, 3) of castLib 4" asks for cast library 4.
    if (tokens_.peekToken() == Token::Identifier && named(tokens_.tokenText(), "of")) {
        tokens_.nextToken();
        if (tokens_.nextToken() != Token::Identifier || !named(tokens_.tokenText(), "castlib")) return Datum();
        if (tokens_.nextToken() != Token::Integer) return Datum();
        castLib = tokens_.integerValue();
    }
    if (member.isVoid() || options_.resolveMember == nullptr) return Datum();
    return options_.resolveMember(member, castLib);
}

} // namespace

ValueParserSettings& valueParserSettings() { return settings; }

void resetValueParserSettings() { settings = ValueParserSettings(); }

Datum value(const Datum& x) {
    if (x.typeCode() != sym::kString) return x;
    // A copy of the settings: a resolver may change them while this parse runs.
    const ValueParserSettings options = settings;
    // The type code checked above is what allows the cast. The parser works on a view, so x must
    // keep its string until the parse ends.
    return parseValue(static_cast<const String*>(x.object())->view(), options);
}

Datum parseValue(std::string_view text, const ValueParserSettings& options) {
    ValueParser parser(text, options);
    return parser.parse();
}

} // namespace kestrel::values
