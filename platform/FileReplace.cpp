#include "platform/FileReplace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/FaultInjection.h"

namespace kestrel::platform {

namespace {

// Writes all of `bytes`, going on after short writes and interruptions.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        if (injectedFailure(FaultSite::FileWrite)) {
            errno = ENOSPC;
            return false;
        }
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Flushes the file to the disk. The browser build's file system (memory in the
// page, the host's files under node) has no such flush: its durability is the
// page's own save to IndexedDB.
int flushToDisk(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return 0;
#else
    return ::fsync(fd);
#endif
}

// Makes the rename itself last through a crash; a folder that cannot be
// flushed (some file systems refuse) leaves the file replaced all the same.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    flushToDisk(fd);
    ::close(fd);
}

} // namespace

bool replaceFile(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    // One writer per process at a time; the process number keeps two copies
    // of the program from writing into the same new file.
    std::filesystem::path fresh = file;
    fresh += ".new-" + std::to_string(::getpid());
    const auto fail = [&](bool created) {
        error = std::strerror(errno);
        if (created) ::unlink(fresh.c_str());
        return false;
    };
    // A file left by a run that ended while writing is no longer anyone's.
    ::unlink(fresh.c_str());
    // Created with the usual permissions (less the umask), never through a link.
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail(false);
    // A file system that cannot flush files (EINVAL) has nothing more to wait for.
    if (!writeAll(fd, bytes) || (flushToDisk(fd) != 0 && errno != EINVAL)) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        return fail(true);
    }
    if (::close(fd) != 0) return fail(true);
    if (::rename(fresh.c_str(), file.c_str()) != 0) return fail(true);
    syncFolder(file.parent_path());
    return true;
}

} // namespace kestrel::platform
