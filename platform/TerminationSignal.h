#pragma once
// SIGTERM and SIGINT as a request to quit: while a TerminationSignal lives,
// either signal only sets a flag, which the message loop reads each round
// and answers as the quit button (so the movie stops and saves as usual).
// The handlers in place before are restored when it ends. Main thread only;
// one at a time.
#include <csignal>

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

  private:
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};

} // namespace kestrel::platform
