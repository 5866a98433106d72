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

}  // namespace
}  // namespace gx
