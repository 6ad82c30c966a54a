#pragma once
// The window of a replayed run: no display; the input of each loop round
// comes from the replay, in the order and at the places the recording had
// it, and so do the answers to message boxes. The loop's waits end the round
// and move the virtual clock on to the time the recorded round ended.
#include "platform/ShellWindow.h"
#include "platform/headless/VirtualClock.h"
#include "replay/ReplaySession.h"

namespace kestrel::replay {

class ReplayWindow final : public platform::ShellWindow {
  public:
    // Neither the session nor the clock is owned; both outlive the window.
    ReplayWindow(int32_t displayFormat, ReplaySession& session, platform::VirtualClock& clock)
        : ShellWindow(displayFormat), session_(session), clock_(clock) {}

    platform::MessageBoxAnswer messageBox(std::string_view caption, std::string_view text,
                                          platform::MessageBoxButtons buttons) override;
    void show() override {}
    void raise() override {}
    void sleepMs(int32_t) override { endRound(); }
    void waitMessage(int32_t) override { endRound(); }
    void waitBriefly() override {}

  protected:
    void pumpInput() override;
    void showScreen(const platform::PixelRect&) override {}

  private:
    void endRound();

    ReplaySession& session_;
    platform::VirtualClock& clock_;
};

} // namespace kestrel::replay
