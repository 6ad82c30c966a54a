#pragma once
// What the two shells' windows share: the message queue with posted messages
// before input and a paint of the invalid area last, the synchronous paint of
// update(), and the screen memory that beginDraw hands out as the frame
// buffer. A shell adds where input comes from and how the screen is shown.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowMessage.h"

namespace kestrel::platform {

class ShellWindow : public Window {
  public:
    using Procedure = std::function<void(const WindowMessage&)>;

    // A screen of kScreenWidth x kScreenHeight pixels in `displayFormat`
    // (kDisplayFormat565 or kDisplayFormat32), all black.
    explicit ShellWindow(int32_t displayFormat);

    // The window procedure that update() sends its paint to.
    void setProcedure(Procedure procedure) { procedure_ = std::move(procedure); }
    // Told at the end of every frame entry (frameEntered).
    void setFrameObserver(std::function<void()> observer) { frameObserver_ = std::move(observer); }

    // Removes the next message: posted ones first (also those posted while
    // input waits), then the device's input, then a paint of the invalid area.
    // False when none is waiting.
    bool peekMessage(WindowMessage& message);
    void postMessage(const WindowMessage& message) { posted_.push_back(message); }
    // Posts the message that ends the loop with `exitCode`.
    void postQuit(int32_t exitCode);

    // The window services.
    void postClose() override;
    void invalidate(const PixelRect& rect) override;
    void update() override;
    int32_t displayFormat() const override { return screen_.format; }
    FrameBuffer beginDraw() override { return screen_; }
    void endDraw(const PixelRect& changed) override;
    void frameEntered() override;
    // One millisecond of the message loop's sleep.
    void waitBriefly() override { sleepMs(1); }

    // The screen as last presented: top row first, xPitch = bytes per pixel.
    const FrameBuffer& screen() const { return screen_; }

    // Makes the window visible, brings it to the front, and waits between two
    // rounds of the message loop.
    virtual void show() = 0;
    virtual void raise() = 0;
    virtual void sleepMs(int32_t ms) = 0;
    // Waits between two rounds of the message loop until input arrives or
    // `timeoutMs` have passed, whichever comes first.
    virtual void waitMessage(int32_t timeoutMs) = 0;
    // The wait between two rounds cut to what the window itself needs (a
    // moving pointer is moved on at a steady pace).
    virtual int32_t waitLimitMs(int32_t timeoutMs) const { return timeoutMs; }

  protected:
    // Moves the device's waiting input into the input queue (queueInput).
    virtual void pumpInput() = 0;
    void queueInput(const WindowMessage& message) { input_.push_back(message); }
    // Sends `message` to the window procedure at once.
    void deliver(const WindowMessage& message) {
        if (procedure_) procedure_(message);
    }
    // Whether peekMessage has a message without asking the device.
    bool messageWaiting() const { return !posted_.empty() || !input_.empty() || !invalid_.empty(); }
    // Shows the screen memory after `changed` was drawn.
    virtual void showScreen(const PixelRect& changed) = 0;

  private:
    std::vector<uint8_t> pixels_;
    FrameBuffer screen_;
    std::deque<WindowMessage> posted_;
    std::deque<WindowMessage> input_;
    PixelRect invalid_;
    Procedure procedure_;
    std::function<void()> frameObserver_;
};

} // namespace kestrel::platform
