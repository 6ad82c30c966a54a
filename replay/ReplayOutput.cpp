/*
 * Writes a replay's bytes to a file without letting an append linger in the process's own buffers.
 * One of two builds is compiled: a stdio stream flushed after each append, or a POSIX descriptor,
 * where regular files are filled through a shared mapping and others through write. A mapped file
 * is as long as the room taken for it; size_ marks the part in use and close cuts off the rest.
 * Open comes before append, and the destructor closes what is still open, dropping the error.
 */
#include "replay/ReplayOutput.h"

#include <cerrno>
#include <cstring>

#include "platform/FileOpening.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrel::replay {

namespace {

// A stdio call may fail without setting errno, so callers that zero it first get the plain words
// here rather than an older call's reason.
std::string reason() { return errno != 0 ? std::strerror(errno) : "writing failed"; }

} // namespace

ReplayOutput::~ReplayOutput() {
    std::string ignored;
    close(ignored);
}

#if defined(_WIN32) || defined(__EMSCRIPTEN__)

bool ReplayOutput::open(const std::filesystem::path& file, std::string& error) {
    file_ = platform::openFile(file, "wb");
    if (file_ == nullptr) error = std::strerror(errno);
    return file_ != nullptr;
}

bool ReplayOutput::isOpen() const { return file_ != nullptr; }

bool ReplayOutput::append(std::string_view bytes, std::string& error) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
        error = reason();
        return false;
    }
    return true;
}

bool ReplayOutput::close(std::string& error) {
    if (file_ == nullptr) return true;
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) error = reason();
    return closed;
}

#else

namespace {

// The first room, and the most it grows by at once.
constexpr uint64_t kFirstRoomBytes = 16 * 1024;
constexpr uint64_t kLargestStepBytes = 16 * 1024 * 1024;

} // namespace

bool ReplayOutput::open(const std::filesystem::path& file, std::string& error) {
    // A writable shared mapping needs a descriptor open for reading too, hence O_RDWR.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    mapped_ = ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    return true;
}

bool ReplayOutput::isOpen() const { return fd_ >= 0; }

bool ReplayOutput::grow(uint64_t needed, std::string& error) {
    uint64_t capacity = capacity_ == 0 ? kFirstRoomBytes : capacity_;
    // Room doubles until the step reaches 16 MiB: from 16 KiB, a need of 40 KiB gives 32 and then
    // 64 KiB.
    while (capacity < needed)
        capacity += std::min(capacity, kLargestStepBytes);
    // The blocks are taken now: writing into a page the disk has no room for
    // would be a fault.
    if (const int failed = ::posix_fallocate(fd_, 0, static_cast<off_t>(capacity)); failed != 0) {
        error = std::strerror(failed);
        return false;
    }
    void* view = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) {
        error = std::strerror(errno);
        return false;
    }
    // The old view goes only once the new one stands, so a failed step leaves the earlier bytes
    // mapped and the sizes true.
    if (view_ != nullptr) ::munmap(view_, capacity_);
    view_ = static_cast<uint8_t*>(view);
    capacity_ = capacity;
    return true;
}

bool ReplayOutput::append(std::string_view bytes, std::string& error) {
    if (!mapped_) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                error = reason();
                return false;
            }
            done += static_cast<size_t>(wrote);
        }
        return true;
    }
    if (size_ + bytes.size() > capacity_ && !grow(size_ + bytes.size(), error)) return false;
    std::memcpy(view_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return true;
}

bool ReplayOutput::close(std::string& error) {
    if (fd_ < 0) return true;
    bool closed = true;
    if (view_ != nullptr) ::munmap(view_, capacity_);
    view_ = nullptr;
    errno = 0;
    // With 20000 bytes appended in room for 32768, this leaves a file of 20000. Plain writes do
    // not count size_, so the cut is for mapped files only.
    if (mapped_ && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
        error = reason();
        closed = false;
    }
    if (::close(fd_) != 0 && closed) {
        error = reason();
        closed = false;
    }
    fd_ = -1;
    return closed;
}

#endif

} // namespace kestrel::replay
