/*
 * Splits script text into tokens on demand, moving one position forward through the text. Both
 * nextToken and peekToken draw on scan, which skips spaces, comments and line continuations and
 * hands numbers to scanNumber. Literals and names leave their kind and content in members that
 * tokenValue turns into a value. Those members are shared with peeking, so a token's value has to
 * be read before the next token is peeked.
 */
#include "values/Tokenizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "values/String.h"

namespace kestrel::values {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameCharacter(char c) { return isDigit(c) || isLetter(c) || c == '_'; }
bool isNumberCharacter(char c) { return isDigit(c) || c == '.' || c == 'e' || c == 'E'; }

// One more than INT32_MAX, the magnitude of the smallest 32-bit integer.
constexpr int64_t kMagnitudeLimit = int64_t{1} << 31;

} // namespace

Token Tokenizer::nextToken() {
    if (peekValid_) {
        peekValid_ = false;
        return peeked_;
    }
    return scan();
}

// Scans at most once and keeps the token until nextToken hands it out, so repeated peeks return
// the same token.
Token Tokenizer::peekToken() {
    if (!peekValid_) {
        peeked_ = scan();
        peekValid_ = true;
    }
    return peeked_;
}

// The stored magnitude can be 2147483648, which does not fit, so it becomes 2147483647 here.
int32_t Tokenizer::integerValue() const { return static_cast<int32_t>(std::min<int64_t>(integer_, INT32_MAX)); }

// Punctuation leaves `kind_` untouched, so the result belongs to the latest number, string, symbol
// or identifier scanned.
Datum Tokenizer::tokenValue() const {
    switch (kind_) {
    case Token::Integer:
        return Datum(integerValue());
    case Token::Float:
        return Datum(float_);
    case Token::String:
    case Token::Symbol:
    case Token::Identifier:
        return Datum(String(tokenText_));
    default:
        return Datum();
    }
}

Token Tokenizer::scan() {
    const std::size_t size = text_.size();
    while (position_ < size) {
        const char c = text_[position_];
        // A zero character stands in at the end of the text, so looking ahead never reads past it.
        const char next = position_ + 1 < size ? text_[position_ + 1] : '\0';
        if (c == ' ' || c == '\n') {
            ++position_;
            continue;
        }
        // A dot begins a number only before a digit: ".5" is a number, while ".x" gives a Dot
        // first.
        if (isDigit(c) || (c == '.' && isDigit(next))) return scanNumber();
        if (isLetter(c) || c == '#') {
            // The "#" is left out of the token text, and a lone "#" is a symbol with empty text.
            // An underscore may continue a name but not begin one.
            const std::size_t start = c == '#' ? position_ + 1 : position_;
            std::size_t end = start;
            while (end < size && isNameCharacter(text_[end]))
                ++end;
            kind_ = c == '#' ? Token::Symbol : Token::Identifier;
            tokenText_ = text_.substr(start, end - start);
            position_ = end;
            return kind_;
        }
        switch (c) {
        case '"': {
            // No escapes; a missing closing quote runs to the end of the text.
            const std::size_t start = position_ + 1;
            const std::size_t close = text_.find('"', start);
            const std::size_t end = close == std::string_view::npos ? size : close;
            kind_ = Token::String;
            tokenText_ = text_.substr(start, end - start);
            position_ = close == std::string_view::npos ? size : close + 1;
            return kind_;
        }
        case '-':
            if (next != '-') {
                ++position_;
                return Token::Minus;
            }
            // A comment to the end of the line; a backslash right before the
            // line feed carries it on to the next line.
            position_ += 2;
            // Looking back one character stays inside the text, as two dashes were just passed.
            // The line feed is left for the main loop to skip.
            while (position_ < size && !(text_[position_] == '\n' && text_[position_ - 1] != '\\'))
                ++position_;
            continue;
        case '\\':
            // A line continuation: spaces, then at most one line feed.
            ++position_;
            while (position_ < size && text_[position_] == ' ')
                ++position_;
            if (position_ < size && text_[position_] == '\n') ++position_;
            continue;
        case '(':
            ++position_;
            return Token::LeftParen;
        case ')':
            ++position_;
            return Token::RightParen;
        case '[':
            ++position_;
            return Token::LeftBracket;
        case ']':
            ++position_;
            return Token::RightBracket;
        case ',':
            ++position_;
            return Token::Comma;
        case ':':
            ++position_;
            return Token::Colon;
        case '/':
            ++position_;
            return Token::Slash;
        case '.':
            ++position_;
            return Token::Dot;
        // The position does not advance, so further scans return End at the same character.
        default:
            // Tabs, carriage returns and every other character start no token.
            return Token::End;
        }
    }
    return Token::End;
}

Token Tokenizer::scanNumber() {
    const std::size_t start = position_;
    std::size_t end = start;
    while (end < text_.size() && isNumberCharacter(text_[end]))
        ++end;
    // Moved before the length test, so a run that is too long is passed over as well.
    position_ = end;
    const std::string_view number = text_.substr(start, end - start);
    if (number.size() > kMaxNumberLength) return Token::End;

    // Only a dot or a small "e" makes a float: "1e3" is 1000.0. Signs are not number characters,
    // so "1e-3" reads as 1.0, a minus and 3.
    if (number.find_first_of(".e") == std::string_view::npos) {
        // The digits up to the first other character (an 'E'): "1E3" reads as 1.
        int64_t magnitude = 0;
        // Capping at each step keeps the product far below the 64-bit range, however many digits
        // follow.
        for (std::size_t i = 0; i < number.size() && isDigit(number[i]); ++i)
            magnitude = std::min(magnitude * 10 + (number[i] - '0'), kMagnitudeLimit);
        kind_ = Token::Integer;
        integer_ = magnitude;
        return kind_;
    }
    // Read in single precision, as far as the characters form a number.
    char buffer[kMaxNumberLength + 1];
    // strtof needs a closing zero, which a view into the text does not provide. The length test
    // above guarantees that the copy fits.
    std::memcpy(buffer, number.data(), number.size());
    buffer[number.size()] = '\0';
    kind_ = Token::Float;
    float_ = static_cast<double>(std::strtof(buffer, nullptr));
    return kind_;
}

} // namespace kestrel::values
