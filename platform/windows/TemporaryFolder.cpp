#include "platform/TemporaryFolder.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace kestrel::platform {

TemporaryFolder::TemporaryFolder(std::string& error) {
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
    if (failed) {
        error = "no temporary folder: " + failed.message();
        return;
    }
    // A name nobody has: CreateDirectoryW fails on one that exists, so a few
    // tries with other numbers find a free one.
    const unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / (L"kestrel-" + std::to_wstring(seed + attempt));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    error = (base / "kestrel-*").string() + ": cannot be made";
}

TemporaryFolder::~TemporaryFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace kestrel::platform
