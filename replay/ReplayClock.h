#pragma once
// The clock of a replayed run: the recorded readings, one after another. The
// virtual clock follows them, so that what runs on virtual time (the sound
// output, the run's limits) keeps the recording's time.
#include "platform/Clock.h"
#include "platform/headless/VirtualClock.h"
#include "replay/ReplaySession.h"

namespace kestrel::replay {

class ReplayClock final : public platform::Clock {
  public:
    // Neither is owned; both outlive the clock.
    ReplayClock(ReplaySession& session, platform::VirtualClock& follower) : session_(session), follower_(follower) {}

    int32_t nowMs() override {
        const int32_t ms = session_.clockReading();
        follower_.moveToMs(ms);
        return ms;
    }

  private:
    ReplaySession& session_;
    platform::VirtualClock& follower_;
};

} // namespace kestrel::replay
