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

    // A clock whose first reading is `startMs`.
    explicit VirtualClock(int32_t startMs = kStartMs) : timeUs_(int64_t{startMs} * 1000) {}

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
    // Moves the clock on to the start of millisecond `ms` (a reading of
    // another clock, modulo wrapping); nothing when that is not ahead.
    void moveToMs(int32_t ms) {
        const auto ahead = static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(peekMs()));
        if (ahead > 0) timeUs_ = (timeUs_ / 1000 + ahead) * 1000;
    }

  private:
    int64_t timeUs_;
};

} // namespace kestrel::platform
