/*
 * Replaces a file through a new one beside it: the bytes are written and flushed there, the handle
 * is closed, and only then is the new file moved over the old. A failure before the move leaves
 * the old file as it was, the new one is deleted, and error gets the system's reason.
 */
#include "platform/FileReplace.h"

#include <windows.h>

#include "platform/FaultInjection.h"
#include "platform/windows/WideText.h"

namespace kestrel::platform {

namespace {

std::string lastErrorText() {
    // Read first, since later system calls may overwrite the thread's last error.
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? windows::narrow(std::wstring_view(text, length)) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    // System messages end in a full stop and a line break, which would sit badly inside a longer
    // message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

// Writes all of `bytes`, going on after short writes.
bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        if (injectedFailure(FaultSite::FileWrite)) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB.
        const DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

bool replaceFile(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    // The process number keeps two copies of the program from writing into the same new file.
    std::filesystem::path fresh = file;
    fresh += L".new-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE handle = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastErrorText();
        return false;
    }
    const bool written = writeAll(handle, bytes) && FlushFileBuffers(handle);
    // Taken before CloseHandle, which could change the last error.
    if (!written) error = lastErrorText();
    const bool closed = CloseHandle(handle) != 0;
    if (written && !closed) error = lastErrorText();
    if (written && closed &&
        MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (written && closed) error = lastErrorText();
    DeleteFileW(fresh.c_str());
    return false;
}

} // namespace kestrel::platform
