#pragma once
// What the media tool's commands share: their options, and a container read
// with the cast list that names its blocks.
#include "tools/kmvtool/CastList.h"
#include "tools/kmvtool/ContainerReader.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::kmvtool {

struct Options {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> named;
    std::vector<std::string> flags;
    std::string bad; // what was wrong with the words, empty when nothing

    std::string get(const std::string& key, const std::string& fallback = {}) const;
    bool has(const std::string& key) const;
};

// The words of args from index `from`: valued options take the next word,
// switches stand alone, anything else starting with "--" is bad.
Options parseOptions(const std::vector<std::string>& args, std::size_t from, const std::vector<std::string>& valued,
                     const std::vector<std::string>& switches);

// One command's work: the exit code after its messages to out and err.
// mediaDir is where the game's media folder is looked for by default.
using CommandRun = int (*)(const Options& options, std::ostream& out, std::ostream& err, const std::string& mediaDir);

// A container with its cast list (none when no list applies).
struct Loaded {
    std::vector<std::uint8_t> file;
    Container container;
    std::optional<CastList> cast;
    std::vector<ExpectedBlock> expected;
};

// Reads the container at path and the cast list of --cast, else mediaDir's
// when it has one; null after a message on err naming the command.
std::optional<Loaded> loadContainer(const std::string& command, const std::string& path, const Options& options,
                                    const std::string& mediaDir, std::ostream& err);

// The member that owns block `block` and its place in the cast list's
// expectations; null when no cast list covers it.
const CastMember* ownerOf(const Loaded& loaded, std::size_t block, const ExpectedBlock** expected);

} // namespace kestrel::kmvtool
