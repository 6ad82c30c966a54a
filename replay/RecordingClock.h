#pragma once
// A clock that writes every reading into a replay as it hands it out.
#include "platform/Clock.h"
#include "replay/ReplayWriter.h"

namespace kestrel::replay {

class RecordingClock final : public platform::Clock {
  public:
    // Neither is owned; both outlive the clock.
    RecordingClock(platform::Clock& clock, ReplayWriter& writer) : clock_(clock), writer_(writer) {}

    int32_t nowMs() override {
        Record reading;
        reading.kind = RecordKind::Clock;
        reading.value = clock_.nowMs();
        writer_.write(reading);
        return reading.value;
    }

  private:
    platform::Clock& clock_;
    ReplayWriter& writer_;
};

} // namespace kestrel::replay
