/*
 * Splits one text line into tokens in a character loop, then sorts the tokens into a command, bare
 * words and pairs. The strict number parsers below serve the values and accept a text only if it
 * is used up entirely.
 */
#include "tools/kmvtool/KeyValueLine.h"

#include <charconv>
#include <cstdlib>

namespace kestrel::kmvtool {

Result<KeyValueLine> KeyValueLine::parse(std::string_view line) {
    KeyValueLine out;
    std::vector<std::string> tokens;
    std::string token;
    // Tracked apart from the token's text, so that "" still yields an empty token.
    bool inToken = false, inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            // Quotes are dropped and may open inside a word: key="a b" is one token, key=a b.
            if (c == '"')
                inQuotes = false;
            else
                token += c;
            continue;
        }
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inToken) tokens.push_back(std::move(token));
            token.clear();
            inToken = false;
            continue;
        }
        inToken = true;
        if (c == '"')
            inQuotes = true;
        else
            token += c;
    }
    if (inQuotes) return Error{"unterminated quotes"};
    if (inToken) tokens.push_back(std::move(token));
    if (tokens.empty()) return out;
    out.command_ = tokens.front();
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::size_t eq = tokens[i].find('=');
        // The first equals sign splits, so a=b=c gives key a with value b=c, while =x stays a bare
        // word.
        if (eq == std::string::npos || eq == 0)
            out.words_.push_back(tokens[i]);
        else
            out.pairs_.emplace_back(tokens[i].substr(0, eq), tokens[i].substr(eq + 1));
    }
    return out;
}

bool KeyValueLine::has(std::string_view key) const {
    for (const auto& [k, v] : pairs_)
        if (k == key) return true;
    return false;
}

std::string KeyValueLine::get(std::string_view key, std::string_view fallback) const {
    // For a repeated key the first pair on the line wins.
    for (const auto& [k, v] : pairs_)
        if (k == key) return v;
    return std::string(fallback);
}

bool parseInt(std::string_view text, long& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    // Takes no leading blank or plus sign. For "12x" the result is false, yet out already holds
    // 12.
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parseDouble(std::string_view text, double& out) {
    if (text.empty()) return false;
    // strtod needs a terminating zero, which a view does not guarantee.
    const std::string copy(text);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size();
}

bool parseHexBytes(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // Both digits must be consumed, so "4g" fails although 4 parses. Bytes decoded before a
        // failure stay in out.
        if (ec != std::errc() || ptr != text.data() + i + 2) return false;
        out += static_cast<char>(value);
    }
    return true;
}

} // namespace kestrel::kmvtool
