/*
 * Turns a command's words into Options, and a file path into a Loaded: the container, the cast
 * list if one applies, and the block order that list predicts. Commands parse first, because
 * loadContainer takes --cast from the Options it is given. Blocks are matched to members purely by
 * position, which ownerOf looks up in the same Loaded.
 */
#include "tools/kmvtool/CommandSupport.h"

#include "platform/FileOpening.h"
#include "tools/kmvtool/Files.h"

#include <filesystem>

namespace kestrel::kmvtool {
namespace {

// The cast list to label blocks with: --cast, else the media folder's when present.
Result<std::optional<CastList>> castFor(const Options& o, const std::string& defaultMediaDir) {
    std::string path = o.get("--cast");
    if (path.empty()) {
        path = defaultMediaDir + "/cast.list";
        std::error_code ec;
        // Only an absent default list counts as no list. A path given with --cast goes straight to
        // load, so a wrong one is an error, as is a default list that exists but does not load.
        if (defaultMediaDir.empty() || !std::filesystem::exists(platform::pathFromUtf8(path), ec))
            return std::optional<CastList>{};
    }
    auto cast = CastList::load(path);
    if (!cast) return Error{cast.error()};
    return std::optional<CastList>(std::move(*cast));
}

} // namespace

std::string Options::get(const std::string& key, const std::string& fallback) const {
    // The first match wins: with --cast a --cast b the value is a.
    for (const auto& [k, v] : named)
        if (k == key) return v;
    return fallback;
}

bool Options::has(const std::string& key) const {
    for (const auto& [k, v] : named)
        if (k == key) return true;
    for (const auto& f : flags)
        if (f == key) return true;
    return false;
}

Options parseOptions(const std::vector<std::string>& args, std::size_t from, const std::vector<std::string>& valued,
                     const std::vector<std::string>& switches) {
    Options o;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            o.positional.push_back(a);
            continue;
        }
        bool known = false;
        for (const auto& v : valued)
            if (a == v) {
                // The next word is taken whatever it looks like, so --cast --quiet makes --quiet
                // the value.
                if (i + 1 >= args.size()) {
                    o.bad = a + " needs a value";
                    return o;
                }
                o.named.emplace_back(a, args[++i]);
                known = true;
            }
        for (const auto& s : switches)
            if (a == s) o.flags.push_back(a), known = true;
        if (!known) {
            o.bad = "unknown option " + a;
            return o;
        }
    }
    return o;
}

std::optional<Loaded> loadContainer(const std::string& command, const std::string& path, const Options& o,
                                    const std::string& defaultMediaDir, std::ostream& err) {
    auto file = readFile(path);
    if (!file) {
        err << "kmvtool " << command << ": " << path << ": " << file.error() << "\n";
        return std::nullopt;
    }
    auto container = readContainer(*file);
    if (!container) {
        err << "kmvtool " << command << ": " << path << ": " << container.error() << "\n";
        return std::nullopt;
    }
    auto cast = castFor(o, defaultMediaDir);
    if (!cast) {
        err << "kmvtool " << command << ": " << cast.error() << "\n";
        return std::nullopt;
    }
    // Blocks refer to stored bytes by offset, so moving the file leaves them valid, but it has to
    // be kept beside the container.
    Loaded l{std::move(*file), std::move(*container), std::move(*cast), {}};
    if (l.cast) l.expected = l.cast->expectedBlocks();
    return l;
}

const CastMember* ownerOf(const Loaded& l, std::size_t block, const ExpectedBlock** expected) {
    // On null, *expected is left as it was. Otherwise both pointers lead into the Loaded and last
    // no longer than it does.
    if (!l.cast || block >= l.expected.size()) return nullptr;
    *expected = &l.expected[block];
    return &l.cast->members()[l.expected[block].member];
}

} // namespace kestrel::kmvtool
