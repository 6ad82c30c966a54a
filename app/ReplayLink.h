#pragma once
// Where a run meets its replays: with --record, the movie's clock, the
// input the window procedure takes, the text files read, the answers to
// message boxes and the times frames were shown go into a replay file as
// they happen; with --replay, the same values come from one, in place of the
// virtual clock, the input script and the data folder. The movie and the
// shell's loop stay as they are: the link only hands the shell decorated
// services and hears of each loop round's end.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Options.h"
#include "app/WindowProcedure.h"
#include "platform/Clock.h"
#include "platform/ShellWindow.h"
#include "platform/headless/VirtualClock.h"
#include "replay/RecordingClock.h"
#include "replay/RecordingWindow.h"
#include "replay/ReplayClock.h"
#include "replay/ReplaySession.h"
#include "replay/ReplayWriter.h"

namespace kestrel::app {

class ReplayLink {
  public:
    explicit ReplayLink(const Options& options) : options_(options), depth_(options.depth) {}
    ~ReplayLink();
    ReplayLink(const ReplayLink&) = delete;
    ReplayLink& operator=(const ReplayLink&) = delete;

    // Reads the replay to play and creates the one to write. False with the
    // reason in `error` when the replay cannot be read, is damaged, or was
    // made by another version of the program or with other media, and when
    // the recording cannot be created.
    bool open(std::string& error);

    bool replaying() const { return session_.has_value(); }
    // The display's bits: the recorded run's when replaying, else the options'.
    int32_t depth() const { return depth_; }
    // Where the virtual clock starts: at the recording's first reading.
    int32_t startMs() const { return startMs_; }
    // The window of a replayed run, which moves `virtualClock` at each round's end.
    std::unique_ptr<platform::ShellWindow> makeWindow(int32_t displayFormat, platform::VirtualClock& virtualClock);

    // The clock and the window the movie reads: `clock` and `window`
    // themselves, or their recording or replaying forms (which `virtualClock`
    // follows).
    platform::Clock& movieClock(platform::Clock& clock, platform::VirtualClock& virtualClock);
    platform::Window& movieWindow(platform::Window& window);
    // Hears the messages `procedure` handles; a replay that ends presses
    // the quit button of `window`.
    void attach(WindowProcedure& procedure, platform::ShellWindow& window);

    // The time a frame was shown, ms since the start: `ms` (and recorded),
    // or the recorded one when replaying.
    int64_t frameShown(int64_t ms);
    // A round of the message loop ends at the loop's time `nowMs`.
    void endRound(int32_t nowMs);
    // Ends the recording; false when it could not be written whole or the
    // replayed run did not follow its replay to the end (both said on stderr).
    bool close();

  private:
    void observe(const platform::WindowMessage& message);

    const Options& options_;
    std::optional<replay::ReplaySession> session_;
    replay::ReplayWriter writer_;
    int32_t depth_;
    int32_t startMs_ = platform::VirtualClock::kStartMs;
    std::optional<replay::RecordingClock> recordingClock_;
    std::optional<replay::ReplayClock> replayClock_;
    std::optional<replay::RecordingWindow> recordingWindow_;
    bool closed_ = false;
};

} // namespace kestrel::app
