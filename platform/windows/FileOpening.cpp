/*
 * Opens a file by its wide path; the mode is widened character by character, which suits ASCII
 * modes.
 */
#include "platform/FileOpening.h"

#include <cwchar>

namespace kestrel::platform {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
    std::wstring wideMode;
    for (const char* c = mode; *c != '\0'; ++c)
        wideMode += static_cast<wchar_t>(*c);
    return _wfopen(path.c_str(), wideMode.c_str());
}

} // namespace kestrel::platform
