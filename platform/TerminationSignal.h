#pragma once
// SIGTERM, SIGINT, SIGHUP (the terminal closed, the user logged out) and
// SIGQUIT as a request to quit: while a TerminationSignal lives, each only
// sets a flag, which the message loop reads each round and answers as the
// quit button (so the movie stops and saves as usual).
// The handlers in place before are restored when it ends. Main thread only;
// one at a time. On Windows the console's Ctrl+C, Ctrl+Break and close, and
// the end of the session (log-off, shut-down) are the requests.
#include <csignal>
#include <cstdint>
#include <functional>
#include <iterator>

namespace kestrel::platform {

class TerminationSignal {
  public:
    TerminationSignal();
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    // Whether one of the signals has arrived since the start (or the last clear()).
    bool requested() const;
    void clear();

    // Called at once, on the main thread, when the system ends the session
    // (log-off, shut-down) and may end the process as soon as the call
    // returns: the handler does what a quit does before it returns. Systems
    // that warn by signal only never call it.
    void setUrgentHandler(std::function<void()> handler);

#ifdef _WIN32
  private:
    void* window_ = nullptr;       // the window whose procedure hears of the session's end
    std::intptr_t oldProcedure_ = 0;
#else
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

  private:
    struct sigaction old_[std::size(kSignals)]{};
#endif
};

} // namespace kestrel::platform
