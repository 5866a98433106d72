// The steps of a held direction: one at the press, then after a pause one every interval.
#include <gtest/gtest.h>

#include "host/input/steps.h"

namespace gx {
namespace {

TEST(HeldDirection, StepsAtThePressThenAfterAPauseSteadily) {
    const StepTiming t{400, 150};
    struct Case {
        uint64_t held;
        int64_t steps;
    };
    const Case cases[] = {{0, 1}, {399, 1}, {400, 2}, {549, 2}, {550, 3}, {400 + 150 * 10, 12}};
    for (const Case& c : cases) EXPECT_EQ(stepsMade(c.held, t), c.steps) << "held " << c.held;
    // Each step is due exactly where the count goes up.
    for (int64_t made = 1; made < 20; ++made) {
        const uint64_t due = nextStepDue(made, t);
        EXPECT_EQ(stepsMade(due, t), made + 1) << made;
        EXPECT_EQ(stepsMade(due - 1, t), made) << made;
    }
}

// The arrows and the d-pad step a square, again after 400 ms and then every 150 ms; with Shift an
// arrow steps a pixel, every 30 ms after the same pause.
TEST(HeldDirection, ASquareRepeatsEvery150MsAndAPixelEvery30AfterThePause) {
    constexpr uint64_t ms = 1'000'000;
    struct Case {
        const char* what;
        StepTiming timing;
        uint64_t held;
        int64_t steps;
    };
    const Case cases[] = {
        {"square", kSquareRepeat, 0, 1},        {"square", kSquareRepeat, 399 * ms, 1},
        {"square", kSquareRepeat, 400 * ms, 2}, {"square", kSquareRepeat, 549 * ms, 2},
        {"square", kSquareRepeat, 550 * ms, 3}, {"square", kSquareRepeat, 1900 * ms, 12},
        {"pixel", kPixelRepeat, 399 * ms, 1},   {"pixel", kPixelRepeat, 400 * ms, 2},
        {"pixel", kPixelRepeat, 429 * ms, 2},   {"pixel", kPixelRepeat, 430 * ms, 3},
        {"pixel", kPixelRepeat, 700 * ms, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepsMade(c.held, c.timing), c.steps)
            << c.what << " held " << c.held / ms << " ms";
}

}  // namespace
}  // namespace gx
