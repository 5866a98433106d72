// Screenshot names: by date and time, and never the same twice.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>

#include "host/picture/screenshot.h"

namespace gx {
namespace {

TEST(Screenshot, NamedByDateAndTimeAndNeverTwice) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    // Months count from 0 in std::tm, so 11 becomes the 12 in the name; minute 5 and second 9 are
    // padded to 05 and 09.
    when.tm_mon = 11;
    when.tm_mday = 20;
    when.tm_hour = 22;
    when.tm_min = 5;
    when.tm_sec = 9;
    std::set<std::string> taken;
    // Holds the set by reference, so a name inserted below counts as taken in the next call.
    auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
    const std::string first = screenshotName(when, isTaken);
    EXPECT_EQ(first, "gambolix-2026-12-20-220509.png");
    taken.insert(first);
    const std::string second = screenshotName(when, isTaken);
    EXPECT_EQ(second, "gambolix-2026-12-20-220509-2.png");
    taken.insert(second);
    // The plain name and -2 are both taken now, so the suffix moves on to -3.
    EXPECT_EQ(screenshotName(when, isTaken), "gambolix-2026-12-20-220509-3.png");
}

}  // namespace
}  // namespace gx
