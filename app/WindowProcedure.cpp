/*
 * Routes each window message through dispatch(), which shows it to the observer and then calls the
 * movie, its view, the audio device or the window. Input ends in sendInput() as a bare number, so
 * the pen position or key code is stored on the platform object first. The movie and the view can
 * be null, and the branches that use them test for that.
 */
#include "app/WindowProcedure.h"

#include "graphics/StagePresenter.h"
#include "sound/AudioDevice.h"
#include "values/SymbolIds.h"

namespace kestrel::app {

namespace {

using platform::MessageKind;

// The codes of the movie's input handler.
constexpr int32_t kPenDown = 32;
constexpr int32_t kPenUp = 64;
constexpr int32_t kPenMoved = 1000;
constexpr int32_t kKeyDown = 2048;
constexpr int32_t kKeyUp = 4096;

} // namespace

void WindowProcedure::sendInput(int32_t code) {
    if (movie_ != nullptr) movie_->handleInput(code);
}

void WindowProcedure::dispatch(const platform::WindowMessage& m) {
    if (observer_) observer_(m);
    switch (m.kind) {
    case MessageKind::Close:
        // The window goes away; the loop ends with exit code 0.
        window_.postQuit(0);
        break;
    case MessageKind::Quit:
        break;
    case MessageKind::SetFocus:
        // Cleared before the movie is told, while KillFocus sets it last, so paused() is false
        // during both movie calls.
        paused_ = false;
        if (movie_ != nullptr) movie_->callv(values::sym::kActivateApplication, 0, nullptr);
        break;
    case MessageKind::KillFocus:
        if (movie_ != nullptr) movie_->callv(values::sym::kDeactiveApplication, 0, nullptr);
        // Comes after the movie's handler, so a sound which that handler starts on channels 1 to 8
        // is stopped too.
        if (sound::theAudioDevice != nullptr) {
            for (int32_t channel = 1; channel <= 8; ++channel)
                sound::theAudioDevice->stopChannel(channel);
        }
        paused_ = true;
        break;
    case MessageKind::Paint:
        paint(m.rect);
        break;
    case MessageKind::KeyDown:
        // A result of 0 means no key code: the stored code stays as it was and the movie hears
        // nothing.
        if (const uint8_t code = keys_.keyDown(m.key, movie_ != nullptr ? movie_->orientation : 0); code != 0) {
            platform_.keyCode = code;
            sendInput(kKeyDown);
        }
        break;
    case MessageKind::KeyUp:
        // Leaves keyCode alone, so it still holds the code of the last KeyDown or Char.
        sendInput(kKeyUp);
        break;
    case MessageKind::Char:
        platform_.keyCode = KeyInput::characterCode(m.key, m.extended);
        sendInput(kKeyDown);
        break;
    case MessageKind::PenMove:
    case MessageKind::PenDown:
    case MessageKind::PenUp:
        platform_.penH = m.x;
        platform_.penV = m.y;
        sendInput(m.kind == MessageKind::PenMove ? kPenMoved : m.kind == MessageKind::PenDown ? kPenDown : kPenUp);
        break;
    case MessageKind::LowMemory:
        if (view_ != nullptr) view_->unloadMembers();
        break;
    case MessageKind::Command:
        if (movie_ != nullptr) {
            values::Datum item(m.value);
            values::Datum* args[] = {&item};
            movie_->callv(values::sym::kMenu, 1, args);
        }
        break;
    case MessageKind::QuitButton:
        quit();
        break;
    }
}

void WindowProcedure::paint(const platform::PixelRect& rect) {
    if (rect.empty() || movie_ == nullptr || view_ == nullptr) return;
    const graphics::Image* stage = view_->stageImage();
    if (stage == nullptr) return;
    // Drawing begins only after every early return, so each beginDraw() has its endDraw().
    const platform::FrameBuffer frameBuffer = window_.beginDraw();
    const platform::PixelRect drawn = graphics::presentStage(*stage, movie_->orientation, frameBuffer, rect);
    window_.endDraw(drawn);
}

void WindowProcedure::quitButton() {
    platform::WindowMessage button;
    button.kind = MessageKind::QuitButton;
    dispatch(button);
}

void WindowProcedure::quit() {
    if (quitting_) return;
    // Set before the movie's quit(), so a second request, even one made during that call, returns
    // at once.
    quitting_ = true;
    if (movie_ != nullptr) {
        movie_->quit();
    } else {
        window_.postClose();
    }
}

} // namespace kestrel::app
