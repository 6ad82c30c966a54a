/*
 * Queues messages and gathers the area to repaint, while the derived shell supplies input and
 * display. invalidate() grows one rectangle, which leaves either as a Paint message from
 * peekMessage() or straight to the procedure from update(); whichever runs first clears it.
 * Drawing goes into pixels_ through screen_, and endDraw() hands the changed part to showScreen().
 */
#include "platform/ShellWindow.h"

namespace kestrel::platform {

namespace {

constexpr PixelRect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

} // namespace

ShellWindow::ShellWindow(int32_t displayFormat) {
    const int32_t bytesPerPixel = displayFormat == kDisplayFormat32 ? 4 : 2;
    pixels_.assign(static_cast<size_t>(kScreenWidth * kScreenHeight * bytesPerPixel), 0);
    // screen_ keeps this raw pointer, so pixels_ must not be resized afterwards.
    screen_.pixels = pixels_.data();
    screen_.xPitchBytes = bytesPerPixel;
    screen_.yPitchBytes = kScreenWidth * bytesPerPixel;
    screen_.width = kScreenWidth;
    screen_.height = kScreenHeight;
    screen_.format = displayFormat == kDisplayFormat32 ? kDisplayFormat32 : kDisplayFormat565;
    screen_.bitsPerPixel = bytesPerPixel * 8;
}

bool ShellWindow::peekMessage(WindowMessage& message) {
    if (posted_.empty() && input_.empty()) pumpInput();
    for (auto* queue : {&posted_, &input_}) {
        if (!queue->empty()) {
            message = queue->front();
            queue->pop_front();
            return true;
        }
    }
    // One paint carries the whole gathered area, so several invalidations between two rounds cost
    // a single repaint.
    if (!invalid_.empty()) {
        message = WindowMessage{};
        message.kind = MessageKind::Paint;
        message.rect = invalid_;
        invalid_ = {};
        return true;
    }
    return false;
}

void ShellWindow::postQuit(int32_t exitCode) {
    WindowMessage quit;
    quit.kind = MessageKind::Quit;
    quit.value = exitCode;
    posted_.push_back(quit);
}

void ShellWindow::postClose() {
    WindowMessage close;
    close.kind = MessageKind::Close;
    posted_.push_back(close);
}

void ShellWindow::invalidate(const PixelRect& rect) {
    invalid_ = unionOf(invalid_, intersectionOf(rect, kWholeScreen));
}

void ShellWindow::update() {
    if (invalid_.empty()) return;
    WindowMessage paint;
    paint.kind = MessageKind::Paint;
    paint.rect = invalid_;
    // Cleared before the call, so an area the procedure invalidates while painting is kept for the
    // next paint.
    invalid_ = {};
    if (procedure_) procedure_(paint);
}

void ShellWindow::endDraw(const PixelRect& changed) {
    const PixelRect shown = intersectionOf(changed, kWholeScreen);
    if (!shown.empty()) showScreen(shown);
}

void ShellWindow::frameEntered() {
    if (frameObserver_) frameObserver_();
}

} // namespace kestrel::platform
