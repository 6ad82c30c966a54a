#pragma once
// The headless shell's window: no display. The screen lives in memory (for
// screenshots), input comes from a timed script on the virtual clock (its
// gamepad lines through the same pointer as a real pad's), message
// boxes are written to stderr and answered as told, and the loop's sleep lets
// virtual time pass instead of waiting.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GamepadPointer.h"
#include "platform/ShellWindow.h"
#include "platform/headless/InputScript.h"
#include "platform/headless/VirtualClock.h"

namespace kestrel::platform {

class HeadlessWindow final : public ShellWindow {
  public:
    // `stepMs`: virtual milliseconds per loop round; `answer`: what Yes/No
    // message boxes answer. The clock must outlive the window.
    HeadlessWindow(int32_t displayFormat, VirtualClock& clock, int32_t stepMs, InputScript input,
                   MessageBoxAnswer answer);

    MessageBoxAnswer messageBox(std::string_view caption, std::string_view text, MessageBoxButtons buttons) override;
    void show() override {}
    void raise() override {}
    // One round's sleep (1 ms) lets `stepMs` virtual milliseconds pass; longer
    // sleeps as many rounds' worth.
    void sleepMs(int32_t ms) override { clock_.advanceMs(ms * stepMs_); }
    // Lets pass the virtual time of the rounds that would run until
    // `timeoutMs` has passed or the input script's next message is due, at
    // least one round: the run is the same as one that took one round at a
    // time, but without running the rounds in between. A round in between
    // is one in which nothing is due and nothing waits, so its only clock
    // reading is the tick's (kIdleRoundReadings); a waiting message makes
    // the wait one round.
    void waitMessage(int32_t timeoutMs) override;
    // The clock readings of a round of the message loop in which nothing acts.
    static constexpr int64_t kIdleRoundReadings = 1;

    // The texts of the message boxes shown so far, "caption: text".
    const std::vector<std::string>& messageBoxes() const { return messageBoxes_; }

  protected:
    void pumpInput() override;
    void showScreen(const PixelRect&) override {}

  private:
    VirtualClock& clock_;
    int32_t stepMs_;
    InputScript input_;
    GamepadPointer pad_; // driven by the script's pad lines
    int32_t padMovedAtMs_ = 0;
    MessageBoxAnswer answer_;
    std::vector<std::string> messageBoxes_;
};

} // namespace kestrel::platform
