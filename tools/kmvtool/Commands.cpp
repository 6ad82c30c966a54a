/*
 * Maps the first word of the command line to a row of one table, which supplies the usage text,
 * the accepted options and the function to run. runCommand answers help and version itself, then
 * finds the row, refuses it if its function is null, parses the remaining words by the row's
 * option lists and hands them on with both streams. Bad usage found here returns 2 before a
 * command function runs; after that the exit code is the function's own.
 */
#include "tools/kmvtool/Commands.h"

#include "tools/kmvtool/CommandSupport.h"
#include "tools/kmvtool/InspectionCommands.h"
#include "tools/kmvtool/ProbeRunner.h"
#if KMVTOOL_AUTHORING
#include "tools/kmvtool/AuthoringCommands.h"
#endif

#include <string_view>

#ifndef KMVTOOL_VERSION
// Stands in when the build defines no version; --version then prints "kmvtool unknown".
#define KMVTOOL_VERSION "unknown"
#endif

namespace kestrel::kmvtool {
namespace {

#if KMVTOOL_AUTHORING
// These constants spare the table conditional rows: a null one hides the command's usage lines and
// makes runCommand refuse it by name.
constexpr CommandRun kBuild = runBuild, kSheet = runSheet, kIcon = runIcon;
#else
// Without the drawing and encoding libraries the commands that need them are left out.
constexpr CommandRun kBuild = nullptr, kSheet = nullptr, kIcon = nullptr;
#endif

// Adapts the probe to the CommandRun signature; it needs only the words and the streams, so the
// media folder goes unused.
int runProbe(const Options& o, std::ostream& out, std::ostream& err, const std::string&) {
    return runProbeCommand(o.positional, out, err);
}

// The rows of kCommands fill these fields by position, so a field inserted in the middle shifts
// every row. The vectors are built at run time, so runCommand must not be called from another
// file's static initialiser.
struct Command {
    std::string_view name;
    CommandRun run; // null where this build of the tool leaves the command out
    // Its lines in the usage text, laid out as they are printed.
    std::string_view usage;
    // A word starting with "--" that is in neither this list nor switches is refused by
    // parseOptions.
    std::vector<std::string> valued;
    std::vector<std::string> switches;
    // Printed inside the refusal sentence, before ", which the Windows build leaves out", so it
    // has to read as a clause with no full stop. A row whose run can be null needs one.
    std::string_view needs;    // the libraries it draws or encodes with, for a command that may be left out
    // When set, both option lists are ignored, and even a word starting with "--" reaches the
    // command.
    bool wordsAsGiven = false; // its words reach it unparsed, as positional ones
};

// clang-format off
const Command kCommands[] = {
    {"build", kBuild,
     "  build [--media DIR] [--out FILE] [--header FILE] [--quiet]\n"
     "        draw, render and synthesise every member listed in DIR/cast.list\n"
     "        (default DIR: media) and write the container (default MyMovie.kmv)\n"
     "        and the member table (default GameMediaTable.h)\n",
     {"--media", "--out", "--header"}, {"--quiet"},
     "it draws with librsvg, cairo and FreeType and encodes with libvorbisenc"},
    {"list", runList,
     "  list FILE [--cast LIST]\n"
     "        one line per block: member, name, kind, offset, sizes, picture size\n",
     {"--cast"}, {}, {}},
    {"check", runCheck,
     "  check FILE [--cast LIST]\n"
     "        magic, trailer word, every block inflates and decodes as the cast\n"
     "        list says; exit 1 with a message otherwise\n",
     {"--cast"}, {}, {}},
    {"extract", runExtract,
     "  extract FILE DIR [--cast LIST]\n"
     "        every block as a file (.bmp, .jpg, .wav, .ogg) in DIR\n",
     {"--cast"}, {}, {}},
    {"sheet", kSheet,
     "  sheet FILE OUT.png [--cast LIST] [--scale N]\n"
     "        every picture on one labelled contact sheet\n",
     {"--cast", "--scale"}, {}, "it draws the sheet and its labels with cairo"},
    {"probe", runProbe,
     "  probe FILE\n"
     "        load one picture (BMP, JPEG, PNG, GIF) or sound (WAV, Ogg Vorbis),\n"
     "        told by its first bytes, with the player's readers; one line: its\n"
     "        size and depth, or its format, frames and length in the device\n"
     "        format; exit 1 if it fails\n",
     {}, {}, {}, true},
    {"icon", kIcon,
     "  icon SVG OUT.png --size N [--palette]\n"
     "        one picture drawn N x N pixels, centred, its shape kept, the rest\n"
     "        transparent (the desktop icons); --palette: 256 colours with\n"
     "        their alpha, a far smaller file (the web page's icons)\n",
     {"--size"}, {"--palette"}, "it draws with librsvg and cairo"},
};

constexpr std::string_view kUsageHead =
    "usage: kmvtool COMMAND [ARGS]\n"
    "\n"
    "Commands:\n";
constexpr std::string_view kUsageTail =
    "  --help       this text\n"
    "  --version    the tool's version\n"
    "\n"
    "Without --cast the cast list media/cast.list is used when the current folder\n"
    "has one (the source tree's root does); without one, blocks are shown by\n"
    "position only.\n";
// clang-format on

// The usage text of the commands this build has.
std::string usage() {
    // Commands appear in table order, and each usage string brings its own line ends.
    std::string text(kUsageHead);
    for (const Command& c : kCommands)
        if (c.run != nullptr) text += c.usage;
    return text += kUsageTail;
}

} // namespace

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const std::string& defaultMediaDir) {
    // The comma operator binds more loosely than <<, so the text is written first and 2 is what
    // the function returns.
    if (args.empty()) return err << usage(), 2;
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") return out << usage(), 0;
    if (command == "--version") return out << "kmvtool " << KMVTOOL_VERSION << "\n", 0;
    for (const Command& c : kCommands) {
        if (command != c.name) continue;
        // Tested before the options are parsed, so the user hears that the command is absent and
        // not that one of its options is wrong.
        if (c.run == nullptr) {
            err << "kmvtool " << command << ": this build of kmvtool does not have the " << command
                << " command: " << c.needs
                << ", which the Windows build leaves out; the Linux build of kmvtool has it\n";
            return 2;
        }
        Options o;
        // args[0] is the command itself, so both branches start at index 1.
        if (c.wordsAsGiven)
            o.positional.assign(args.begin() + 1, args.end());
        else
            o = parseOptions(args, 1, c.valued, c.switches);
        if (!o.bad.empty()) return err << "kmvtool " << command << ": " << o.bad << "\n", 2;
        return c.run(o, out, err, defaultMediaDir);
    }
    err << "kmvtool: unknown command \"" << command << "\"\n\n" << usage();
    return 2;
}

} // namespace kestrel::kmvtool
