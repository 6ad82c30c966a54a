/*
 * Maps a whole file with open, fstat and mmap and owns the mapping. A non-null view_ is the one
 * sign that a mapping is held, and the destructor and move assignment both unmap through close().
 */
#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kestrel::platform {

MappedFile::MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    // mmap fails for a length of zero, so an empty file is turned away before the call.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const auto size = static_cast<std::size_t>(info.st_size);
        void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view != MAP_FAILED) {
            view_ = static_cast<const std::uint8_t*>(view);
            sizeBytes_ = size;
        }
    }
    // The mapping stays valid without the descriptor.
    ::close(fd);
}

MappedFile::~MappedFile() { close(); }

// The source is left null with size 0, so its destructor unmaps nothing.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : view_(std::exchange(other.view_, nullptr)), sizeBytes_(std::exchange(other.sizeBytes_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        // Drops the mapping held so far, which would otherwise leak.
        close();
        view_ = std::exchange(other.view_, nullptr);
        sizeBytes_ = std::exchange(other.sizeBytes_, 0);
    }
    return *this;
}

void MappedFile::close() {
    if (view_ != nullptr) ::munmap(const_cast<std::uint8_t*>(view_), sizeBytes_);
    view_ = nullptr;
    sizeBytes_ = 0;
}

} // namespace kestrel::platform
