// The window's marks: each state gives a mark of its own, drawn only in the margin right of the
// board (and a saved screenshot's name along the bottom), never over the game's board, panel or
// title.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <vector>

#include "host/overlay/indicators.h"
#include "machine/screen.h"

namespace gx {
namespace {

constexpr uint32_t kUnder = 0xFF102030;  // what the frame held

std::vector<uint32_t> drawn(const IndicatorState& s) {
    std::vector<uint32_t> frame(Screen::kWidth * Screen::kHeight, kUnder);
    drawIndicators(frame, s, HelpColours{1, 2, 3, 4});
    return frame;
}

// Whether a pixel lies where marks may go: the margin below the title, or the bottom line.
bool allowed(int x, int y) {
    return (x >= kIndicatorLeft && y >= kIndicatorTop) || y >= Screen::kHeight - 12;
}

TEST(Indicators, EachStateHasAMarkOfItsOwnInTheMarginAlone) {
    const IndicatorState states[] = {
        {},
        {.keyboardPointer = true},
        {.keyboardPointerOff = true},
        {.muted = true},
        {.volumeShown = true, .volume = 40},
        {.volumeShown = true, .volume = 100},
        {.muted = true, .volumeShown = true, .volume = 40},
        {.replay = ReplayMark::Playing},
        {.replay = ReplayMark::Paused},
        {.replay = ReplayMark::Ended},
        {.savedShot = "gambolix-2026-12-21-062518.png"},
        {.keyboardPointer = true, .muted = true, .replay = ReplayMark::Paused},
        {.lastGame = LastGameMark{"", "09:05", 1, 'R'}},
        {.lastGame = LastGameMark{"", "09:05", 12, 'R'}},
        {.lastGame = LastGameMark{"DEC 20", "09:05", 12, 'R'}},
        // Every mark a start can show with the last game's (a replay offers none).
        {.keyboardPointer = true,
         .muted = true,
         .volumeShown = true,
         .volume = 40,
         .savedShot = "gambolix-2026-12-21-062518.png",
         .lastGame = LastGameMark{"DEC 20", "09:05", 12, 'R'}},
    };
    std::set<std::vector<uint32_t>> seen;
    for (const IndicatorState& s : states) {
        const std::vector<uint32_t> frame = drawn(s);
        int outside = 0;
        for (int y = 0; y < Screen::kHeight; ++y)
            for (int x = 0; x < Screen::kWidth; ++x)
                if (frame[y * Screen::kWidth + x] != kUnder && !allowed(x, y)) ++outside;
        EXPECT_EQ(outside, 0) << "pixels drawn over the game's picture";
        EXPECT_TRUE(seen.insert(frame).second) << "a mark like another state's";
    }
    EXPECT_EQ(drawn({}), std::vector<uint32_t>(Screen::kWidth * Screen::kHeight, kUnder))
        << "nothing to show, nothing drawn";
}

// The meter lights a step for each tenth of the volume, from the bottom up.
TEST(Indicators, TheMeterLightsATenthAStep) {
    auto lit = [](int volume) {
        const std::vector<uint32_t> frame = drawn({.volumeShown = true, .volume = volume});
        int count = 0;
        for (uint32_t p : frame) count += p == 3;  // the accent colour
        return count;
    };
    const int step = lit(10);
    EXPECT_GT(step, 0);
    EXPECT_EQ(lit(0), 0);
    for (int v = 0; v <= 100; v += 10) EXPECT_EQ(lit(v), step * v / 10) << v;
    EXPECT_EQ(lit(44), lit(40));
    EXPECT_EQ(lit(45), lit(50));
}

// The last game's mark: the time it was left, and its day only when that was not today; the key
// is the keys table's.
TEST(Indicators, TheLastGameSaysItsDayOnlyWhenItWasNotToday) {
    std::tm at{};
    at.tm_year = 126;
    at.tm_mon = 11;
    at.tm_mday = 21;
    at.tm_hour = 14;
    at.tm_min = 32;
    at.tm_isdst = -1;
    const std::time_t now = std::mktime(&at);
    const struct {
        std::time_t written;
        LastGameMark mark;
    } cases[] = {
        {now - 3600, {"", "13:32", 3, 'R'}},
        {now - 14 * 3600 - 32 * 60, {"", "00:00", 3, 'R'}},
        {now - 14 * 3600 - 33 * 60, {"DEC 20", "23:59", 3, 'R'}},
        {now - 365 * 86400, {"DEC 21", "14:32", 3, 'R'}},  // a year ago to the day
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastGameMark(c.written, 3, now), c.mark) << c.mark.day << " " << c.mark.time;
}

}  // namespace
}  // namespace gx
