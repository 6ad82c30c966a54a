#pragma once
// The window as the movie sees it while a replay is recorded: every service
// goes to the real window, and the answers to message boxes also into the
// replay.
#include "platform/Window.h"
#include "replay/ReplayWriter.h"

namespace kestrel::replay {

class RecordingWindow final : public platform::Window {
  public:
    // Neither is owned; both outlive this window.
    RecordingWindow(platform::Window& window, ReplayWriter& writer) : window_(window), writer_(writer) {}

    platform::MessageBoxAnswer messageBox(std::string_view caption, std::string_view text,
                                          platform::MessageBoxButtons buttons) override {
        Record answer;
        answer.kind = RecordKind::MessageBox;
        answer.value = static_cast<int32_t>(window_.messageBox(caption, text, buttons));
        writer_.write(answer);
        return static_cast<platform::MessageBoxAnswer>(answer.value);
    }
    void postClose() override { window_.postClose(); }
    void invalidate(const platform::PixelRect& rect) override { window_.invalidate(rect); }
    int32_t displayFormat() const override { return window_.displayFormat(); }
    void update() override { window_.update(); }
    platform::FrameBuffer beginDraw() override { return window_.beginDraw(); }
    void endDraw(const platform::PixelRect& changed) override { window_.endDraw(changed); }
    void frameEntered() override { window_.frameEntered(); }
    void waitBriefly() override { window_.waitBriefly(); }

  private:
    platform::Window& window_;
    ReplayWriter& writer_;
};

} // namespace kestrel::replay
