/*
 * Finds the program through the /proc/self/exe link and settles the folder for written files, from
 * the override if one is set, else from the environment. The override and the written handler are
 * process-wide variables with no lock. File system errors are taken as error codes, so they end in
 * an empty path or a fallback.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <system_error>
#include <utility>

namespace kestrel::platform {
namespace {

std::filesystem::path dataFolderOverride;
std::function<void()> writtenHandler;

std::filesystem::path defaultDataFolder() {
    // A relative XDG_DATA_HOME is ignored, as the XDG specification asks, and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "kestrel";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "kestrel";
    }
    return {};
}

} // namespace

std::filesystem::path programFile() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::filesystem::path programFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::filesystem::current_path(error);
    }
    return exe.parent_path();
}

std::filesystem::path dataFolder() {
    std::filesystem::path folder = dataFolderOverride.empty() ? defaultDataFolder() : dataFolderOverride;
    if (folder.empty()) {
        return {};
    }
    std::error_code error;
    // Runs on every call, so a folder deleted during the run is made again.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        return {};
    }
    return folder;
}

void setDataFolder(const std::filesystem::path& folder) { dataFolderOverride = folder; }

void setDataFolderWrittenHandler(std::function<void()> handler) { writtenHandler = std::move(handler); }

void dataFolderWritten() {
    if (writtenHandler) writtenHandler();
}

} // namespace kestrel::platform
