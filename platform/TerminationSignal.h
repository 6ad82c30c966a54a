#pragma once
// SIGTERM and SIGINT as a request to quit: while a TerminationSignal lives,
// either signal only sets a flag, which the message loop reads each round
// and answers as the quit button (so the movie stops and saves as usual).
// The handlers in place before are restored when it ends. Main thread only;
// one at a time. On Windows the console's Ctrl+C, Ctrl+Break and close, and
// the end of the session (log-off, shut-down) are the requests.
#include <csignal>
#include <cstdint>
#include <functional>

namespace kestrel::platform {

class TerminationSignal {
  public:
    TerminationSignal();
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    // Whether a SIGTERM or SIGINT has arrived since the start (or the last clear()).
    bool requested() const;
    void clear();

    // Called at once, on the main thread, when the system ends the session
    // (log-off, shut-down) and may end the process as soon as the call
    // returns: the handler does what a quit does before it returns. Systems
    // that warn by signal only never call it.
    void setUrgentHandler(std::function<void()> handler);

  private:
#ifdef _WIN32
    void* window_ = nullptr;       // the window whose procedure hears of the session's end
    std::intptr_t oldProcedure_ = 0;
#else
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
#endif
};

} // namespace kestrel::platform
