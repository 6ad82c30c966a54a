#pragma once
// Timed input for headless runs, one event a line:
//   <ms> down <x> <y>     the pen touches the screen
//   <ms> move <x> <y>     the pen moves
//   <ms> up <x> <y>       the pen leaves the screen
//   <ms> key <name>       a key is pressed and released (names as --help lists them)
//   <ms> blur             the application goes to the background
//   <ms> focus            the application comes back to the foreground
//   <ms> pad stick <x> <y>          the gamepad's left stick, each from -1 to 1
//                                   (held there until the next stick line)
//   <ms> pad <button> down|up       a gamepad button: a, start, back, or the
//                                   direction pad's left, right, up, down
// <ms> counts from the start of the run; x and y are screen pixels. Blank
// lines and lines starting with '#' are skipped. Events are delivered in time
// order, lines with the same time in file order.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/GamepadPointer.h"
#include "platform/WindowMessage.h"

namespace kestrel::platform {

struct TimedMessage {
    int32_t timeMs = 0;
    WindowMessage message;
};

struct TimedPadInput {
    int32_t timeMs = 0;
    PadInput input;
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
    // Removes the next gamepad report due at `nowMs`; false when none is due.
    bool takeDuePad(int32_t nowMs, PadInput& input);
    // The time of the next message or gamepad report; nothing when none is left.
    std::optional<int32_t> nextTimeMs() const {
        if (messages_.empty() && pads_.empty()) return std::nullopt;
        if (pads_.empty()) return messages_.front().timeMs;
        if (messages_.empty()) return pads_.front().timeMs;
        return std::min(messages_.front().timeMs, pads_.front().timeMs);
    }
    bool empty() const { return messages_.empty() && pads_.empty(); }
    size_t size() const { return messages_.size() + pads_.size(); }

  private:
    std::deque<TimedMessage> messages_;
    std::deque<TimedPadInput> pads_;
};

} // namespace kestrel::platform
