#pragma once
// The desktop shell's window, with SDL2: the emulated screen scaled by a
// whole factor with nearest-neighbour pixels (letterboxed in a window of
// another size), shown through a streaming texture that is updated from the
// screen memory after each present; mouse, touch and keyboard events turned
// into the device's pen messages, virtual keys and characters; focus,
// low-memory and quit events; gamepads as the pen (SdlGamepad); SDL message boxes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ScreenScaling.h"
#include "platform/ShellWindow.h"
#include "platform/WindowPlacement.h"
#include "platform/sdl/SdlGamepad.h"
#ifdef __EMSCRIPTEN__
#include "platform/sdl/PageCanvas.h"
#endif

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace kestrel::platform {

struct SdlWindowOptions {
    std::string title;
    int32_t scale = 0; // 0: the largest whole factor that fits the desktop
    bool fullscreen = false;
    // The size the window had when it was last closed, used when no scale is
    // given; 0: none.
    int32_t width = 0;
    int32_t height = 0;
    int32_t displayFormat = kDisplayFormat565;
};

class SdlWindow final : public ShellWindow {
  public:
    // Opens the window, hidden until show(). Null with the reason in `error`
    // when SDL has no display or the window cannot be made.
    static std::unique_ptr<SdlWindow> create(const SdlWindowOptions& options, std::string& error);
    ~SdlWindow() override;

    MessageBoxAnswer messageBox(std::string_view caption, std::string_view text, MessageBoxButtons buttons) override;
    void show() override;
    void raise() override;
    void sleepMs(int32_t ms) override;
#ifdef __EMSCRIPTEN__
    // In a page each wait is a return to the browser and a task when it ends:
    // a handler's polling wait sleeps a display frame rather than a millisecond.
    void waitBriefly() override { sleepMs(kPageFrameMs); }
    static constexpr int32_t kPageFrameMs = 16;
#endif
    void waitMessage(int32_t timeoutMs) override;
    int32_t waitLimitMs(int32_t timeoutMs) const override;

    // Whole frames shown since the window opened.
    uint64_t framesShown() const { return framesShown_; }
    // The scale factor the window was opened with.
    int32_t scale() const { return scale_; }
    // Between fullscreen and a window (F11, Alt+Enter).
    void toggleFullscreen();
    // The windowed size (kept while fullscreen) and whether it is fullscreen.
    WindowPlacement placement() const;
    // The placement the window was opened with.
    const WindowPlacement& openedWith() const { return openedWith_; }
#ifdef __EMSCRIPTEN__
    // Told whenever SDL takes an event from the page (input, the page shown
    // or hidden), as it arrives: the page's loop waits for it.
    void setEventArrived(std::function<void()> arrived) { eventArrived_ = std::move(arrived); }
#endif

  protected:
    void pumpInput() override;
    void showScreen(const PixelRect& changed) override;

  private:
    struct Token {
        explicit Token() = default;
    };

  public:
    // Made only by create().
    SdlWindow(Token, int32_t displayFormat) : ShellWindow(displayFormat) {}

  private:
    void translate(const SDL_Event& event);
    void postPen(MessageKind kind, int32_t windowX, int32_t windowY);
    void render();
    // Queues what the pad caused and redraws when its pointer moved, came or went.
    void deliverPadInput(const std::vector<WindowMessage>& fromPad, bool pointerWasShown);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool videoStarted_ = false;
    bool focused_ = true;   // the window is made active, as the device's is
    bool pumped_ = false;   // a wait has just pumped the window system's events
    int64_t fingerId_ = -1; // the finger that acts as the pen, -1 for none
    int32_t scale_ = 1;
    std::unique_ptr<SdlGamepad> gamepad_;
    uint32_t padMovedAtMs_ = 0; // SDL's milliseconds when the pad's pointer last moved
    int32_t windowedWidth_ = 0; // the size to come back to from fullscreen
    int32_t windowedHeight_ = 0;
    WindowPlacement openedWith_;
    uint64_t framesShown_ = 0;
#ifdef __EMSCRIPTEN__
    PageCanvas canvas_;
    std::function<void()> eventArrived_;
    static int watchEvent(void* window, SDL_Event* event);
#endif
};

} // namespace kestrel::platform
