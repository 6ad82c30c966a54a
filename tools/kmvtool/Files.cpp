/*
 * Moves whole files between disk and memory, reporting failures as short messages instead of
 * exceptions from the streams. Reading fixes the size first and then demands exactly that many
 * bytes; writing compares with the old content before it truncates anything.
 */
#include "tools/kmvtool/Files.h"

#include "platform/FileOpening.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kestrel::kmvtool {

Result<std::vector<std::uint8_t>> readFile(const std::string& path) {
    const std::filesystem::path file = platform::pathFromUtf8(path);
    std::error_code ec;
    // With an error code passed in, a missing path, a directory and a failed lookup all come out
    // as false and share this message.
    if (!std::filesystem::is_regular_file(file, ec)) return Error{"no such file"};
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return Error{"cannot read its size"};
    if (size > kMaxFileBytes) return Error{"larger than 4 GiB"};
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{"cannot be opened"};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives a short count and is refused.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return Error{"cannot be read"};
    return bytes;
}

Status writeFileIfChanged(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path file = platform::pathFromUtf8(path);
    {
        // The inner scope closes this reader before the same path is opened for writing. A file
        // that cannot be opened here simply falls through to the write.
        std::ifstream in(file, std::ios::binary);
        if (in) {
            const std::vector<std::uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes) return {};
        }
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return Error{"cannot write " + path};
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return Error{"cannot write " + path};
    return {};
}

} // namespace kestrel::kmvtool
