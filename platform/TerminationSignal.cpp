#include "platform/TerminationSignal.h"

namespace kestrel::platform {

namespace {

// Written by the handler, read by the loop: the only thing a handler may
// safely touch is a lock-free flag of this type.
volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void onTermination(int) { terminationRequested = 1; }

} // namespace

TerminationSignal::TerminationSignal() {
    terminationRequested = 0;
    struct sigaction action {};
    action.sa_handler = &onTermination;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking wait in the loop ends early, and the next round sees the flag.
    action.sa_flags = 0;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &old_[i]);
}

TerminationSignal::~TerminationSignal() {
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &old_[i], nullptr);
}

bool TerminationSignal::requested() const { return terminationRequested != 0; }

void TerminationSignal::clear() { terminationRequested = 0; }

// A signal gives the loop its time; nothing needs doing at once.
void TerminationSignal::setUrgentHandler(std::function<void()>) {}

} // namespace kestrel::platform
