#pragma once
// The tokenizer of the value parser: splits text into literals, identifiers,
// symbols and punctuation. Spaces and line feeds separate tokens; "--" starts
// a comment to the end of the line (a backslash right before the line feed
// carries it on); a backslash continues a line. Any character that starts no
// token (tabs and carriage returns included) gives the end token, and so does
// a number of more than kMaxNumberLength characters. The text is only read,
// never past its length.
#include <cstdint>
#include <string_view>

#include "values/Datum.h"

namespace kestrel::values {

enum class Token : uint8_t {
    End,
    Integer,
    Float,
    String,
    Symbol,
    Identifier,
    Colon,
    Comma,
    LeftBracket,
    RightBracket,
    Minus,
    Slash,
    Dot,
    LeftParen,
    RightParen,
};

class Tokenizer {
  public:
    static constexpr std::size_t kMaxNumberLength = 255;

    explicit Tokenizer(std::string_view text) noexcept : text_(text) {}

    // Consumes and returns the next token (the peeked one when there is one).
    Token nextToken();
    // The next token without consuming it.
    Token peekToken();
    // Consumes one token; whether it was of that kind.
    bool expect(Token kind) { return nextToken() == kind; }

    // The value of the last scanned literal or identifier: an integer or float
    // Datum, or a string Datum for strings, symbols (the name without "#") and
    // identifiers.
    Datum tokenValue() const;
    // The characters of a string, symbol name or identifier token.
    std::string_view tokenText() const { return tokenText_; }
    // An integer token's magnitude: its digits up to the first other character,
    // at most 2^31, so that a minus sign before it can reach -2^31.
    int64_t integerMagnitude() const { return integer_; }
    // An integer token as a 32-bit value (magnitudes above 2^31 - 1 saturate).
    int32_t integerValue() const;
    double floatValue() const { return float_; }

  private:
    Token scan();
    Token scanNumber();

    std::string_view text_;
    std::size_t position_ = 0;
    Token peeked_ = Token::End;
    bool peekValid_ = false;
    // The last scanned literal or identifier.
    Token kind_ = Token::End;
    std::string_view tokenText_;
    int64_t integer_ = 0;
    double float_ = 0.0;
};

} // namespace kestrel::values
