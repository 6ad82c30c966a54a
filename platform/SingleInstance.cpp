#include "platform/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

// What a running copy answers to a request to come to the front.
constexpr char kAnswer[] = "raised\n";
constexpr size_t kAnswerLength = sizeof kAnswer - 1;
// How long a later start waits for the answer. The running copy looks for
// requests at least every 100 ms between its ticks.
constexpr int kAnswerWaitMs = 2000;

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
    // The connection is the request; only the copy's answer counts. A name
    // held by another user, or by something that takes no requests or does
    // not answer within the wait, is no running copy of ours.
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_un address;
    const socklen_t length = abstractAddress(name_, address);
    bool answered = false;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0 && peerIsThisUser(s)) {
        char answer[sizeof kAnswer] = {};
        size_t got = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
        while (got < kAnswerLength) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{s, POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
            const ssize_t n = recv(s, answer + got, kAnswerLength - got, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        answered = got == kAnswerLength && std::memcmp(answer, kAnswer, kAnswerLength) == 0;
    }
    close(s);
    return answered;
}

bool SingleInstance::raiseRequested() {
    if (listener_ < 0) return false;
    // Polling first is far cheaper than a failing accept, and the loop asks often.
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0) return false;
    bool requested = false;
    for (;;) {
        const int s = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (s < 0) break;
        if (peerIsThisUser(s)) {
            requested = true;
            // The answer fits the socket's buffer; a peer already gone gets none.
            [[maybe_unused]] const ssize_t sent = send(s, kAnswer, kAnswerLength, MSG_NOSIGNAL);
        }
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
