/*
 * Takes message box answers and input from the replay session instead of a user, one message per
 * pump, and moves the virtual clock when a round ends.
 */
#include "replay/ReplayWindow.h"

#include <cstdio>
#include <string>

namespace kestrel::replay {

platform::MessageBoxAnswer ReplayWindow::messageBox(std::string_view caption, std::string_view text,
                                                    platform::MessageBoxButtons buttons) {
    const platform::MessageBoxAnswer answer = session_.messageBoxAnswer(buttons);
    std::string shown(caption);
    shown += ": ";
    // Carriage returns are dropped, so a CR LF pair reaches stderr as a plain line feed.
    for (const char c : text)
        if (c != '\r') shown += c;
    const char* said = answer == platform::MessageBoxAnswer::Ok    ? "ok"
                       : answer == platform::MessageBoxAnswer::Yes ? "yes"
                                                                   : "no";
    std::fprintf(stderr, "kestrel: message box %s [answered %s]\n", shown.c_str(), said);
    return answer;
}

void ReplayWindow::pumpInput() {
    // One message at a time: the next one may follow what this one does.
    platform::WindowMessage message;
    if (session_.nextInput(message)) queueInput(message);
}

void ReplayWindow::endRound() {
    // The session's call finishes first, so messages it passes to the callback are delivered
    // before the clock moves.
    clock_.moveToMs(session_.endRound([this](const platform::WindowMessage& message) { deliver(message); }));
}

} // namespace kestrel::replay
