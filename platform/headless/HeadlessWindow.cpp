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
    WindowMessage message;
    while (input_.takeDue(clock_.peekMs(), message))
        queueInput(message);
}

} // namespace kestrel::platform
