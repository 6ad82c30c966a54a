#pragma once
// Timed input for headless runs, one event a line:
//   <ms> down <x> <y>     the pen touches the screen
//   <ms> move <x> <y>     the pen moves
//   <ms> up <x> <y>       the pen leaves the screen
//   <ms> key <name>       a key is pressed and released (names as --help lists them)
//   <ms> blur             the application goes to the background
//   <ms> focus            the application comes back to the foreground
// <ms> counts from the start of the run; x and y are screen pixels. Blank
// lines and lines starting with '#' are skipped. Events are delivered in time
// order, lines with the same time in file order.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WindowMessage.h"

namespace kestrel::platform {

struct TimedMessage {
    int32_t timeMs = 0;
    WindowMessage message;
};

class InputScript {
  public:
    InputScript() = default;

    // Parses `text`; on a malformed line gives nothing and sets `error` to
    // "line N: what was wrong".
    static std::optional<InputScript> parse(std::string_view text, std::string& error);
    // Reads and parses a file; the error names the file.
    static std::optional<InputScript> load(const std::filesystem::path& file, std::string& error);

    // Removes the next message due at `nowMs` (its time is not later); false when none is due.
    bool takeDue(int32_t nowMs, WindowMessage& message);
    // The time of the next message; nothing when none is left.
    std::optional<int32_t> nextTimeMs() const {
        if (messages_.empty()) return std::nullopt;
        return messages_.front().timeMs;
    }
    bool empty() const { return messages_.empty(); }
    size_t size() const { return messages_.size(); }

  private:
    std::deque<TimedMessage> messages_;
};

} // namespace kestrel::platform
