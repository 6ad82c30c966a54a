/*
 * Maps a whole file read-only into memory. The constructor sets the view and its size together,
 * and only when every step succeeds; moving hands both over, and close gives the view back.
 */
#include "platform/MappedFile.h"

#include <windows.h>

#include <utility>

namespace kestrel::platform {

MappedFile::MappedFile(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                         (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // Windows refuses to map an empty file, and a size above SIZE_MAX could not be addressed in a
    // 32-bit process.
    if (regular && GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
        static_cast<unsigned long long>(size.QuadPart) <= SIZE_MAX) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (view != nullptr) {
                view_ = static_cast<const std::uint8_t*>(view);
                sizeBytes_ = static_cast<std::size_t>(size.QuadPart);
            }
            // The view keeps the mapping and the file alive.
            CloseHandle(mapping);
        }
    }
    CloseHandle(file);
}

MappedFile::~MappedFile() { close(); }

// The source is left with a null view, so its destructor unmaps nothing.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : view_(std::exchange(other.view_, nullptr)), sizeBytes_(std::exchange(other.sizeBytes_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        // The view held so far is unmapped first; overwriting view_ would lose it.
        close();
        view_ = std::exchange(other.view_, nullptr);
        sizeBytes_ = std::exchange(other.sizeBytes_, 0);
    }
    return *this;
}

// Clearing both members makes a second call harmless.
void MappedFile::close() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
    view_ = nullptr;
    sizeBytes_ = 0;
}

} // namespace kestrel::platform
