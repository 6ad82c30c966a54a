#pragma once
// The window procedure: what each window message does to the movie. Pen
// messages record the pen position and reach the movie's input handler; key
// messages become key codes (KeyInput) first; focus changes pause and resume
// the player and tell the movie; a paint presents the stage; a close ends the
// message loop.
#include <cstdint>
#include <functional>

#include "app/KeyInput.h"
#include "app/MovieView.h"
#include "platform/PlatformObject.h"
#include "platform/ShellWindow.h"

namespace kestrel::app {

class WindowProcedure {
  public:
    // None of the three is owned; all outlive the procedure.
    WindowProcedure(platform::ShellWindow& window, platform::PlatformObject& platform, KeyInput& keys)
        : window_(window), platform_(platform), keys_(keys) {}

    // The movie the messages go to (null: none yet, or no more).
    void setMovie(engine::Movie* movie, MovieView* view) {
        movie_ = movie;
        view_ = view;
    }

    void dispatch(const platform::WindowMessage& message);
    // Told of every message before it is handled (a replay being recorded).
    void setObserver(std::function<void(const platform::WindowMessage&)> observer) { observer_ = std::move(observer); }

    // Presents `rect` (screen pixels) of the stage, if there is one.
    void paint(const platform::PixelRect& rect);
    // The quit button, as its message: the movie's quit (stopMovie, then
    // close) the first time; without a movie the window just closes.
    void quitButton();

    // True while the application is in the background.
    bool paused() const { return paused_; }

  private:
    void sendInput(int32_t code);
    void quit();

    platform::ShellWindow& window_;
    platform::PlatformObject& platform_;
    KeyInput& keys_;
    engine::Movie* movie_ = nullptr;
    MovieView* view_ = nullptr;
    bool paused_ = false;
    bool quitting_ = false;
    std::function<void(const platform::WindowMessage&)> observer_;
};

} // namespace kestrel::app
