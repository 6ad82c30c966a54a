#pragma once
// One line of the media sources' text formats: a leading word, then bare
// words and key=value pairs separated by blanks. Values may be written in
// double quotes to hold blanks; "#" outside quotes starts a comment.
#include "tools/kmvtool/Result.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel::kmvtool {

class KeyValueLine {
  public:
    // Splits a line; an empty or comment-only line gives an empty command.
    static Result<KeyValueLine> parse(std::string_view line);

    const std::string& command() const { return command_; }
    const std::vector<std::string>& words() const { return words_; }
    bool has(std::string_view key) const;
    // The value of key, or fallback when it is absent.
    std::string get(std::string_view key, std::string_view fallback = {}) const;
    const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

  private:
    std::string command_;
    std::vector<std::string> words_;
    std::vector<std::pair<std::string, std::string>> pairs_;
};

// Number parsing that reports failure instead of throwing.
bool parseInt(std::string_view text, long& out);
bool parseDouble(std::string_view text, double& out);
bool parseHexBytes(std::string_view text, std::string& out);

} // namespace kestrel::kmvtool
