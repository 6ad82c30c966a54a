#include "platform/TemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace kestrel::platform {

TemporaryFolder::TemporaryFolder(std::string& error) {
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
    if (failed) {
        error = "no temporary folder: " + failed.message();
        return;
    }
    std::string pattern = (base / "kestrel-XXXXXX").string();
    // mkdtemp makes the folder with a name nobody has, readable only by its owner.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = pattern + ": " + std::strerror(errno);
        return;
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace kestrel::platform
