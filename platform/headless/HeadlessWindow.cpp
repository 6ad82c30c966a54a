#include "platform/headless/HeadlessWindow.h"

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
