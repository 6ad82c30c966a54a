#include "platform/headless/HeadlessWindow.h"

#include <algorithm>
#include <cstdio>

namespace kestrel::platform {

HeadlessWindow::HeadlessWindow(int32_t displayFormat, VirtualClock& clock, int32_t stepMs, InputScript input,
                               MessageBoxAnswer answer)
    : ShellWindow(displayFormat), clock_(clock), stepMs_(stepMs), input_(std::move(input)), answer_(answer) {}

MessageBoxAnswer HeadlessWindow::messageBox(std::string_view caption, std::string_view text,
                                            MessageBoxButtons buttons) {
    std::string shown(caption);
    shown += ": ";
    for (const char c : text)
        if (c != '\r') shown += c;
    messageBoxes_.push_back(shown);
    const MessageBoxAnswer answer = buttons == MessageBoxButtons::Ok ? MessageBoxAnswer::Ok : answer_;
    const char* answered = answer == MessageBoxAnswer::Ok ? "ok" : answer == MessageBoxAnswer::Yes ? "yes" : "no";
    std::fprintf(stderr, "kestrel: message box %s [answered %s]\n", shown.c_str(), answered);
    return answer;
}

void HeadlessWindow::waitMessage(int32_t timeoutMs) {
    const int64_t roundSleepUs = int64_t{stepMs_} * 1000;
    const int64_t roundUs = roundSleepUs + kIdleRoundReadings * VirtualClock::kReadingStepUs;
    // The next round starts after one sleep; the rounds after it, one round apart.
    const int64_t nextRoundUs = clock_.peekUs() + roundSleepUs;
    int64_t dueMs = clock_.peekUs() / 1000 + std::max(timeoutMs, 0);
    if (const auto next = input_.nextTimeMs()) dueMs = std::min<int64_t>(dueMs, *next);
    // Rounds that start before the due millisecond have nothing to do, unless
    // the pad's pointer is moving: it moves on in every round.
    int64_t idleRounds = 0;
    if (!messageWaiting() && !pad_.moving() && nextRoundUs < dueMs * 1000)
        idleRounds = (dueMs * 1000 - nextRoundUs + roundUs - 1) / roundUs;
    clock_.advanceUs(roundSleepUs + idleRounds * roundUs);
}

void HeadlessWindow::pumpInput() {
    const int32_t now = clock_.peekMs();
    WindowMessage message;
    while (input_.takeDue(now, message))
        queueInput(message);
    // The pointer moves for the time since the last round, then the pad's
    // new reports apply where it is.
    std::vector<WindowMessage> fromPad;
    pad_.advance(now - padMovedAtMs_, fromPad);
    padMovedAtMs_ = now;
    PadInput report;
    while (input_.takeDuePad(now, report))
        pad_.apply(report, fromPad);
    for (const WindowMessage& m : fromPad)
        queueInput(m);
}

} // namespace kestrel::platform
