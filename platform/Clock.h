#pragma once
// The millisecond clock that drives all timing. Readings are signed 32-bit
// milliseconds that wrap after 2^32 ms; users compare differences of two
// readings, never absolute values.
#include <cstdint>

namespace kestrel::platform {

class Clock {
  public:
    virtual ~Clock() = default;
    // Current time in milliseconds; never goes backwards (modulo wrapping).
    virtual int32_t nowMs() = 0;
};

// Monotonic wall time: milliseconds since the system started.
class SteadyClock final : public Clock {
  public:
    int32_t nowMs() override;
};

// A clock that moves only when told; for tests.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(int32_t startMs = 0) : timeMs_(startMs) {}
    int32_t nowMs() override { return timeMs_; }
    void advance(int32_t ms) {
        timeMs_ = static_cast<int32_t>(static_cast<uint32_t>(timeMs_) + static_cast<uint32_t>(ms));
    }
    void set(int32_t ms) { timeMs_ = ms; }

  private:
    int32_t timeMs_;
};

// The runtime's 1/60-second unit: the truncation of ms x 0.06 in double precision.
inline int32_t ticksFromMs(int32_t ms) { return static_cast<int32_t>(static_cast<double>(ms) * 0.06); }

} // namespace kestrel::platform
