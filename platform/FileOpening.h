#pragma once
// Files named by std::filesystem::path, whatever characters the names hold.
// Paths that came as text (the command line, messages) are UTF-8: a path made
// straight from a narrow string would read it in the system's code page on
// Windows.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel::platform {

// std::fopen of `path` with `mode` ("rb", "wb", ...); null when it cannot be opened.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// The path of UTF-8 text, and the UTF-8 text of a path.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace kestrel::platform
