/*
 * Turns a text script into two time-sorted queues, one of window messages and one of gamepad
 * reports, and hands their entries out as the caller's clock reaches them. Parsing collects the
 * events line by line, sorts each kind by time and only then fills the queues. The take calls look
 * at the front entry alone, so they depend on that order. The first malformed line ends the parse
 * and no part of the script is kept.
 */
#include "platform/headless/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/DesktopKeys.h"

namespace kestrel::platform {

namespace {

// The carriage return counts as a separator, so files with CRLF line ends parse alike. The views
// point into `line`'s characters and are valid only as long as those are.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be the number: "12x" stops before the end and is refused, as is a value too
// large for 32 bits.
bool toInt(std::string_view text, int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// std::from_chars also reads "inf" and "nan", so the finite check is needed; a NaN would slip
// through the stick's range test, where each comparison with it is false.
bool toFloat(std::string_view text, float& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

WindowMessage keyMessage(MessageKind kind, uint32_t key, bool extended) {
    WindowMessage m;
    m.kind = kind;
    m.key = key;
    m.extended = extended;
    return m;
}

} // namespace

std::optional<InputScript> InputScript::parse(std::string_view text, std::string& error) {
    InputScript script;
    std::vector<TimedMessage> events;
    std::vector<TimedPadInput> pads;
    size_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline leaves `text` empty, which ends the loop. Blank and
        // comment lines still count, so error messages carry the number an editor shows.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        const auto w = words(line);
        if (w.empty() || w[0].front() == '#') continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        int32_t ms = 0;
        if (!toInt(w[0], ms) || ms < 0) {
            error = where + "expected a time in milliseconds, found \"" + std::string(w[0]) + "\"";
            return std::nullopt;
        }
        if (w.size() < 2) {
            error = where + "expected down, move, up, key, blur, focus or pad after the time";
            return std::nullopt;
        }
        if (w[1] == "down" || w[1] == "move" || w[1] == "up") {
            int32_t x = 0;
            int32_t y = 0;
            if (w.size() != 4 || !toInt(w[2], x) || !toInt(w[3], y)) {
                error = where + "expected \"" + std::string(w[1]) + " <x> <y>\"";
                return std::nullopt;
            }
            if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) {
                error =
                    where + "(" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the 240 x 320 screen";
                return std::nullopt;
            }
            WindowMessage m;
            m.kind = w[1] == "down" ? MessageKind::PenDown : w[1] == "up" ? MessageKind::PenUp : MessageKind::PenMove;
            m.x = x;
            m.y = y;
            events.push_back({ms, m});
        } else if (w[1] == "key") {
            if (w.size() != 3) {
                error = where + "expected \"key <name>\"";
                return std::nullopt;
            }
            bool shifted = false;
            const DesktopKey* key = findDesktopKey(w[2], &shifted);
            if (key == nullptr) {
                error = where + "unknown key \"" + std::string(w[2]) + "\"";
                return std::nullopt;
            }
            // What the window would receive for one press: the key going
            // down, the character it types, the key going up.
            events.push_back({ms, keyMessage(MessageKind::KeyDown, key->virtualKey, key->extended)});
            // A key that types nothing gives 0 and sends no Char, only the down and up messages.
            if (const uint8_t c = typedChar(*key, shifted); c != 0)
                events.push_back({ms, keyMessage(MessageKind::Char, c, key->extended)});
            events.push_back({ms, keyMessage(MessageKind::KeyUp, key->virtualKey, key->extended)});
        } else if (w[1] == "blur" || w[1] == "focus") {
            if (w.size() != 2) {
                error = where + "expected nothing after \"" + std::string(w[1]) + "\"";
                return std::nullopt;
            }
            WindowMessage m;
            m.kind = w[1] == "blur" ? MessageKind::KillFocus : MessageKind::SetFocus;
            events.push_back({ms, m});
        } else if (w[1] == "pad") {
            float x = 0;
            float y = 0;
            if (w.size() == 5 && w[2] == "stick") {
                if (!toFloat(w[3], x) || !toFloat(w[4], y) || std::fabs(x) > 1 || std::fabs(y) > 1) {
                    error = where + "expected \"pad stick <x> <y>\" with x and y from -1 to 1";
                    return std::nullopt;
                }
                // One stick line becomes two reports with the same time, X before Y; the stable
                // sort below keeps them in that order.
                pads.push_back({ms, {PadControl::StickX, x}});
                pads.push_back({ms, {PadControl::StickY, y}});
                continue;
            }
            // A wrong word count leaves `button` empty, and the test below then stops before it
            // reads w[3], which may not exist.
            const auto button = w.size() == 4 ? padButtonNamed(w[2]) : std::nullopt;
            if (!button || (w[3] != "down" && w[3] != "up")) {
                error = where + "expected \"pad stick <x> <y>\" or \"pad <button> down|up\" (a, start, back, " +
                        "left, right, up, down)";
                return std::nullopt;
            }
            pads.push_back({ms, {*button, w[3] == "down" ? 1.0f : 0.0f}});
        } else {
            error = where + "expected down, move, up, key, blur, focus or pad, found \"" + std::string(w[1]) + "\"";
            return std::nullopt;
        }
    }
    // Script lines may stand in any order. The sort must be stable because one key press is two or
    // three messages with equal times, and the key's up must not overtake its down.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedMessage& a, const TimedMessage& b) { return a.timeMs < b.timeMs; });
    script.messages_.assign(events.begin(), events.end());
    std::stable_sort(pads.begin(), pads.end(),
                     [](const TimedPadInput& a, const TimedPadInput& b) { return a.timeMs < b.timeMs; });
    script.pads_.assign(pads.begin(), pads.end());
    return script;
}

std::optional<InputScript> InputScript::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto script = parse(text, error);
    if (!script) error = file.string() + " " + error;
    return script;
}

bool InputScript::takeDuePad(int32_t nowMs, PadInput& input) {
    if (pads_.empty() || pads_.front().timeMs > nowMs) return false;
    input = pads_.front().input;
    pads_.pop_front();
    return true;
}

// Gives one message a call, so the caller repeats until false. With messages at 100 and 150 and
// `nowMs` 200, two calls deliver both, oldest first. `message` is left untouched when none is due.
bool InputScript::takeDue(int32_t nowMs, WindowMessage& message) {
    if (messages_.empty() || messages_.front().timeMs > nowMs) return false;
    message = messages_.front().message;
    messages_.pop_front();
    return true;
}

} // namespace kestrel::platform
