/*
 * Reads a monotonic nanosecond count, the host's local time and a hand-moved millisecond count,
 * the last two split into hours to hundredths.
 */
#include "machine/clock.h"

#include <chrono>
#include <ctime>

namespace gx {

int64_t steadyNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

TimeOfDay SystemClock::now() const {
    using namespace std::chrono;
    // One reading serves both the seconds and the hundredths, so they cannot straddle a tick.
    const auto t = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    const auto cs = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000 / 10;
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(cs)};
}

TimeOfDay VirtualClock::now() const {
    // The time of day wraps at midnight, as a PC's clock does.
    const int64_t day = 24LL * 3600 * 1000;
    // % keeps the sign, so a negative count needs the added day: -1 becomes 86399999, which is
    // 23:59:59.99.
    const int64_t t = ((ms_ % day) + day) % day;
    return {static_cast<int>(t / 3600000), static_cast<int>(t / 60000 % 60),
            static_cast<int>(t / 1000 % 60), static_cast<int>(t / 10 % 100)};
}

}  // namespace gx
