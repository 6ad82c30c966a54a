/*
 * Finds the program's own file and the data folder, and keeps two process-wide settings: a folder
 * that replaces the default one, and a handler that dataFolderWritten runs. An empty path stands
 * for failure in the lookups.
 */
#include "platform/Paths.h"

#include <windows.h>
// shlobj.h needs windows.h first.
#include <shlobj.h>

#include <string>
#include <system_error>
#include <utility>

namespace kestrel::platform {
namespace {

std::filesystem::path dataFolderOverride;
std::function<void()> writtenHandler;

// %APPDATA%\Kestrel: the roaming application data of the user, which follows
// the user's account from machine to machine.
std::filesystem::path defaultDataFolder() {
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    // The length counts the closing null: 0 means the variable is missing and 1 that it is empty.
    // Both fall through to the shell's known folder.
    if (length > 1) {
        std::wstring folder(length, L'\0');
        // The second call returns the length without the null, so 31 from the first call becomes
        // 30 here.
        folder.resize(GetEnvironmentVariableW(L"APPDATA", folder.data(), length));
        if (!folder.empty()) return std::filesystem::path(folder) / L"Kestrel";
    }
    PWSTR known = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)))
        folder = std::filesystem::path(known) / L"Kestrel";
    CoTaskMemFree(known);
    return folder;
}

} // namespace

std::filesystem::path programFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A length equal to the buffer's size means the path was cut off, so the buffer is doubled
        // and the call repeated.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::filesystem::path programFolder() {
    const std::filesystem::path exe = programFile();
    if (exe.empty()) {
        std::error_code error;
        return std::filesystem::current_path(error);
    }
    return exe.parent_path();
}

std::filesystem::path dataFolder() {
    std::filesystem::path folder = dataFolderOverride.empty() ? defaultDataFolder() : dataFolderOverride;
    if (folder.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) return {};
    return folder;
}

// An empty path brings the default folder back.
void setDataFolder(const std::filesystem::path& folder) { dataFolderOverride = folder; }

void setDataFolderWrittenHandler(std::function<void()> handler) { writtenHandler = std::move(handler); }

void dataFolderWritten() {
    if (writtenHandler) writtenHandler();
}

} // namespace kestrel::platform
