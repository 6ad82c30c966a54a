/*
 * Turns the command line into an Options value and builds the texts of --help and --version.
 * parseOptions walks the arguments once and checks each value as it is read; rules that join
 * several options wait until the loop is done, so they do not depend on the order of the
 * arguments. The first failure ends parsing with one line in `error`, and no partly filled Options
 * comes back. helpText sets the platform's key table between two fixed blocks of text.
 */
#include "app/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/DesktopKeys.h"
#include "platform/FileOpening.h"

namespace kestrel::app {

namespace {

// The whole text must be the number: "12x" stops from_chars before the end and fails, as do an
// empty text and a leading space or plus sign. A number too large for 64 bits comes back as an
// error, so a high limit of INT64_MAX still refuses it. `value` may already hold an out-of-range
// number when this returns false.
bool parseInteger(std::string_view text, int64_t low, int64_t high, int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// A number of seconds: digits with an optional fraction, from a millisecond
// to a million seconds (the clock's milliseconds stay within 32 bits).
constexpr char kSecondsExpected[] = "a number of seconds from 0.001 to 1000000";

// Writes `ms` only on success, so callers can pass a field of Options directly.
bool parseSeconds(std::string_view text, int64_t& ms) {
    // Checked here and read with strtod: not every C++ library has the
    // floating-point from_chars.
    const size_t dot = text.find('.');
    // An empty part passes, which lets ".5" and "2." through; the size test below refuses "" and a
    // lone ".".
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Without a dot the length is npos and `whole` is the entire text. A second dot, as in
    // "1.2.3", falls into the fraction and fails the digit test, and so does a sign or an
    // exponent.
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction)) return false;
    // strtod needs a terminating null, which a string_view does not promise, hence the copy.
    const double seconds = std::strtod(std::string(text).c_str(), nullptr);
    // The limits apply before rounding, so "0.0009" is refused although it would round to 1 ms. A
    // result of 0, which means no limit or never in Options, therefore cannot come from here.
    if (seconds < 0.001 || seconds > 1.0e6) return false;
    // Rounds to the nearest millisecond: 0.0016 s is 1.6 ms and becomes 2.
    ms = std::llround(seconds * 1000.0);
    return true;
}

} // namespace

// `error` is set only on failure and is not cleared at the start. When an option with a single
// value is repeated, the last one wins; --screenshot-at collects its values instead.
std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& error) {
    Options o;
    bool everyGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the next argument as the value and moves `i` past it, so the loop does not read it
        // as an option. Whatever follows is taken: in "--frames --debug" the value is "--debug",
        // which then fails as a number. `arg` is a copy of the view and still names the option
        // afterwards.
        const auto value = [&](std::string_view& out) {
            if (i + 1 >= args.size()) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Returns nullopt so that a branch can set the error and leave parseOptions in one
        // statement.
        const auto bad = [&](std::string_view v, std::string_view expected) {
            error = std::string(arg) + ": expected " + std::string(expected) + ", found \"" + std::string(v) + "\"";
            return std::nullopt;
        };
        std::string_view v;
        int64_t n = 0;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--debug") {
            o.debug = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help and --version, so a later mistake still makes the whole
            // call fail.
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--scale") {
            if (!value(v)) return std::nullopt;
            if (!parseInteger(v, 1, 16, n)) return bad(v, "a whole number from 1 to 16");
            o.scale = static_cast<int32_t>(n);
        } else if (arg == "--depth") {
            if (!value(v)) return std::nullopt;
            if (v != "16" && v != "32") return bad(v, "16 or 32");
            o.depth = v == "16" ? 16 : 32;
        } else if (arg == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!parseInteger(v, 1, INT64_MAX, n)) return bad(v, "a number of frames, at least 1");
            o.frames = n;
        } else if (arg == "--seconds") {
            if (!value(v)) return std::nullopt;
            if (!parseSeconds(v, o.stopAfterMs)) return bad(v, kSecondsExpected);
        } else if (arg == "--memory-every") {
            if (!value(v)) return std::nullopt;
            if (!parseSeconds(v, o.memoryEveryMs)) return bad(v, kSecondsExpected);
        } else if (arg == "--step-ms") {
            if (!value(v)) return std::nullopt;
            if (!parseInteger(v, 1, 1000, n)) return bad(v, "a whole number of milliseconds from 1 to 1000");
            o.stepMs = static_cast<int32_t>(n);
        } else if (arg == "--every") {
            if (!value(v)) return std::nullopt;
            if (!parseInteger(v, 1, INT64_MAX, n)) return bad(v, "a number of frames, at least 1");
            o.every = n;
            // The default of `every` is 1, so the value alone cannot tell whether --every 1 was
            // given; the check after the loop needs this flag.
            everyGiven = true;
        } else if (arg == "--screenshot-at") {
            if (!value(v)) return std::nullopt;
            // The first colon splits the value, so the file name may hold more of them:
            // "12:a:b.png" means frame 12 and the file "a:b.png". The tests below run left to
            // right, and substr sees `colon` only once it is known to exist. An empty file name is
            // refused.
            const size_t colon = v.find(':');
            if (colon == std::string_view::npos || colon + 1 == v.size() ||
                !parseInteger(v.substr(0, colon), 1, INT64_MAX, n)) {
                return bad(v, "FRAME:FILE.png with a frame of at least 1");
            }
            o.screenshotsAt.push_back({n, platform::pathFromUtf8(v.substr(colon + 1))});
        } else if (arg == "--answer") {
            if (!value(v)) return std::nullopt;
            if (v != "yes" && v != "no") return bad(v, "yes or no");
            o.answerYes = v == "yes";
        } else if (arg == "--input" || arg == "--screenshots" || arg == "--record-audio" || arg == "--gif" ||
                   arg == "--trace" || arg == "--data-dir" || arg == "--media" || arg == "--record" ||
                   arg == "--replay") {
            // These options share the check for an empty name because an empty path in Options
            // means that the option was not given. A new path option needs its name in the
            // condition above and its own assignment below.
            if (!value(v)) return std::nullopt;
            if (v.empty()) return bad(v, "a file or folder name");
            const std::filesystem::path path = platform::pathFromUtf8(v);
            if (arg == "--input") o.input = path;
            if (arg == "--screenshots") o.screenshotFolder = path;
            if (arg == "--record-audio") o.recordAudio = path;
            if (arg == "--gif") o.gif = path;
            if (arg == "--trace") o.trace = path;
            if (arg == "--data-dir") o.dataDir = path;
            if (arg == "--media") o.media = path;
            if (arg == "--record") o.record = path;
            if (arg == "--replay") o.replay = path;
        } else {
            error = "unknown option \"" + std::string(arg) + "\" (see --help)";
            return std::nullopt;
        }
    }
    if (everyGiven && o.screenshotFolder.empty()) {
        error = "--every goes with --screenshots DIR";
        return std::nullopt;
    }
    if (!o.replay.empty()) {
        // The replay gives the time and the input.
        if (!o.headless) {
            error = "--replay needs --headless";
            return std::nullopt;
        }
        // The first pair that applies gives the error. --step-ms counts as given only when it
        // differs from the default, so "--step-ms 1" is accepted.
        for (const auto& [given, name] : {std::pair{!o.input.empty(), "--input"}, std::pair{o.stepMs != 1, "--step-ms"},
                                          std::pair{o.autoplay, "--autoplay"}}) {
            if (given) {
                error = std::string(name) + " does not go with --replay: the replay gives the input and the time";
                return std::nullopt;
            }
        }
    }
    // --replay without --headless has already been refused above, so only runs without a replay
    // get here.
    if (!o.headless) {
        // These need the virtual clock and the recorded sound output.
        for (const auto& [given, name] : {std::pair{!o.input.empty(), "--input"}, std::pair{o.stepMs != 1, "--step-ms"},
                                          std::pair{!o.recordAudio.empty(), "--record-audio"}}) {
            if (given) {
                error = std::string(name) + " needs --headless";
                return std::nullopt;
            }
        }
    }
    return o;
}

// The option list is plain text apart from the parser: an option, range or default changed in
// parseOptions or Options must be changed here by hand.
std::string helpText() {
    std::string text = R"(Usage: kestrel [options]

Plays the game in a window. With --headless it runs without a window or sound
card on a virtual clock that starts at 0 and moves 1 ms each loop round, so a
run is the same every time and as fast as the machine allows.

Window:
  --scale N              window size: the 240 x 320 screen times N (default: the
                         size it had when it was last closed, else the largest
                         that fits the desktop); resizing letterboxes
  --fullscreen           fill the desktop, letterboxed (default: as it was last)
  --depth 16|32          display format: 16 (5-6-5, the default) or 32 bits

Headless runs and recordings:
  --headless             no window, no sound card, virtual time
  --autoplay             the built-in player plays (the demo mode): it presses
                         START and OK, follows the ball, and starts a new game
                         after each match
  --frames N             stop after N frame steps (as by the quit button)
  --seconds S            stop after S seconds (virtual seconds when headless)
  --step-ms N            virtual milliseconds per loop round (default 1)
  --input FILE           timed input, one event a line, times in ms from the start:
                           <ms> down <x> <y> | <ms> move <x> <y> | <ms> up <x> <y>
                           <ms> key <name>       (x, y: screen pixels; names below)
                           <ms> blur | <ms> focus   (to the background and back)
                           <ms> pad stick <x> <y>   (the left stick, each -1 to 1)
                           <ms> pad a|start|back|left|right|up|down down|up
  --screenshot-at F:FILE.png   PNG of the screen after frame step F (repeatable)
  --screenshots DIR      PNG of the screen every N frame steps (--every N, default 1)
  --every N
  --record-audio FILE.wav  the mixer's output (headless)
  --gif FILE.gif         the screen as an animated GIF, an image each time it is presented
  --trace FILE           one JSON line per frame entry: ms, frame, vars, sprites
  --record FILE          write the run's replay (the window's too): the clock, the
                         input and the files the game reads, as they happen
  --replay FILE          play a replay headless, the same frames as the run it
                         recorded (with --headless; its display depth is used)

Files and diagnostics:
  --data-dir DIR         where settings and debuglog.txt are written
                         (default $XDG_DATA_HOME/kestrel or ~/.local/share/kestrel;
                         headless: a new temporary folder, removed at the end)
  --media FILE           read the media from FILE, not from the program
  --answer yes|no        how headless runs answer Yes/No questions (default no)
  --debug                diagnostics lines on stderr
  --memory-every S       every S seconds (virtual when headless) a line on stderr:
                           "kestrel: memory at <s> s: <kB> kB resident"
  --help, --version

Keys (the handheld's buttons are on these desktop keys):
  Ctrl+Q, the close button   quit (the game saves its settings first)
  F11, Alt+Enter             fullscreen on and off (the window's size and
                             whether it was fullscreen are kept in window.txt
                             in the data folder for the next start)
  mouse, touch               the stylus
  gamepad                    the stylus: the left stick and the pad move a
                             pointer, A (Cross) presses; Start is the start
                             button, Back the quit button
)";
    for (const platform::DesktopKey& key : platform::desktopKeys()) {
        // Keys with an empty role are left out of the help.
        if (key.role.empty()) continue;
        const std::string name(key.name);
        // Pads the name to 25 columns, so a name of 3 characters gets 22 spaces. The size test
        // keeps the unsigned subtraction from wrapping; a name of 25 or more gets one space and
        // pushes its role to the right.
        text += "  " + name + std::string(name.size() < 25 ? 25 - name.size() : 1, ' ') + "  " + std::string(key.role) +
                "\n";
    }
    text += R"(Button A ends the game unless the game locks it. Other keys reach the game
as typed on a US keyboard. Input scripts name keys as written here, and the
others by what they type or by name ("a", "A", "?", "space", "escape",
"backspace", "tab", "pageup", "delete", "f9", ...).
)";
    return text;
}

// ReplayLink stores this text, without its newline, in each recording's header and compares it
// exactly on replay, so changing it makes earlier recordings refused.
std::string versionText() { return "kestrel 0.1\n"; }

} // namespace kestrel::app
