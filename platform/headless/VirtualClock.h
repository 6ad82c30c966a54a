#pragma once
// The headless shell's clock: it starts at a fixed time and moves only when
// the message loop lets time pass, plus a small fixed amount at every
// reading, so that code that waits for the clock inside one loop round still
// sees it move. A run is therefore the same every time.
#include <cstdint>

#include "platform/Clock.h"

namespace kestrel::platform {

class VirtualClock final : public Clock {
  public:
    // The reading at start.
    static constexpr int32_t kStartMs = 0;
    // How far each reading moves the clock: a hundredth of a millisecond.
    static constexpr int64_t kReadingStepUs = 10;

    // The current millisecond; then moves the clock by kReadingStepUs.
    int32_t nowMs() override;
    // The current millisecond, without moving the clock.
    int32_t peekMs() const { return static_cast<int32_t>(static_cast<uint32_t>(timeUs_ / 1000)); }
    // The time in microseconds since the clock's zero, without moving it.
    int64_t peekUs() const { return timeUs_; }
    // Moves the clock by `ms` milliseconds.
    void advanceMs(int32_t ms) { timeUs_ += int64_t{ms} * 1000; }
    // Moves the clock by `us` microseconds.
    void advanceUs(int64_t us) { timeUs_ += us; }

  private:
    int64_t timeUs_ = int64_t{kStartMs} * 1000;
};

} // namespace kestrel::platform
