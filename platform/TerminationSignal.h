#pragma once
// SIGTERM, SIGINT, SIGHUP (the terminal closed, the user logged out) and
// SIGQUIT as a request to quit: while a TerminationSignal lives, each only
// sets a flag, which the message loop reads each round and answers as the
// quit button (so the movie stops and saves as usual).
// The handlers in place before are restored when it ends. Main thread only;
// one at a time.
#include <csignal>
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

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

  private:
    struct sigaction old_[std::size(kSignals)]{};
};

} // namespace kestrel::platform
