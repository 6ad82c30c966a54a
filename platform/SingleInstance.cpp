#include "platform/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrel::platform {

namespace {

// An abstract socket address: a leading zero byte, then the name (not terminated).
socklen_t abstractAddress(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Abstract names are shared by all users of the machine: only a peer running
// as this user counts.
bool peerIsThisUser(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(std::string_view name) : name_(name) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    sockaddr_un address;
    const socklen_t length = abstractAddress(name_, address);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(listener_, 4) == 0) return;
    first_ = errno != EADDRINUSE;
    close(listener_);
    listener_ = -1;
}

SingleInstance::~SingleInstance() {
    if (listener_ >= 0) close(listener_);
}

bool SingleInstance::askFirstToRaise() {
    // Never waits: a copy that does not take requests (its queue is full)
    // counts as not reached.
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_un address;
    const socklen_t length = abstractAddress(name_, address);
    const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    bool reached = false;
    if (connected && peerIsThisUser(s)) {
        static const char kRequest[] = "raise\n";
        reached = send(s, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) > 0;
    }
    close(s);
    return reached;
}

bool SingleInstance::raiseRequested() {
    if (listener_ < 0) return false;
    // Polling first is far cheaper than a failing accept, and the loop asks often.
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0) return false;
    bool requested = false;
    for (;;) {
        const int s = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0) break;
        if (peerIsThisUser(s)) requested = true;
        close(s);
    }
    return requested;
}

std::string SingleInstance::nameFor(std::string_view title) {
    std::string name = "kestrel/" + std::to_string(getuid()) + "/";
    name += title;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display == nullptr || display[0] == '\0') display = std::getenv("DISPLAY");
    name += "/";
    name += display != nullptr ? display : "";
    return name;
}

} // namespace kestrel::platform
