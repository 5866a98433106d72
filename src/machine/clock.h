// The time of day, as the program's clock text needs it.
#pragma once

#include <cstdint>

namespace gx {

struct TimeOfDay {
    int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual TimeOfDay now() const = 0;
};

// A monotonic clock in nanoseconds, for the host's timings (never the program's time of day).
int64_t steadyNs();

// The host's local time.
class SystemClock : public Clock {
  public:
    TimeOfDay now() const override;
};

// A clock that moves only when told to: the headless runner advances it at every poll, a window
// sets it to the time of day at every poll, a replay to the times a session recorded.
class VirtualClock : public Clock {
  public:
    explicit VirtualClock(int64_t startMs = 12 * 3600 * 1000) : ms_(startMs) {}
    TimeOfDay now() const override;
    void advanceMs(int64_t ms) { ms_ += ms; }
    void set(const TimeOfDay& t) {
        ms_ = ((t.hours * 60LL + t.minutes) * 60 + t.seconds) * 1000 + t.hundredths * 10;
    }

  private:
    int64_t ms_;
};

}  // namespace gx
