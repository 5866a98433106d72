// The stick's response: at rest in its dead zone, then from slow to fast the way it leans.
#include <gtest/gtest.h>

#include <cmath>

#include "host/input/stick.h"

namespace gx {
namespace {

double speed(Velocity v) {
    return std::hypot(v.x, v.y);
}

TEST(Stick, RestsInTheDeadZoneThenRisesFromSlowToFast) {
    struct Case {
        int x, y;
        double least, most;  // pixels a second
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {5000, 0, 0, 0},  // the dead zone's edge
        {0, -5000, 0, 0},
        {3000, 3000, 0, 0},    // 4243 from the centre: at rest
        {5001, 0, 12, 12.01},  // just out: 12 px/s, slow enough to put the pointer on a pixel
        {5300, 0, 12, 13},
        {18000, 0, 60, 160},
        {31000, 0, 400, 400},  // at its edge from here on
        {32767, 0, 400, 400},
        {-32768, 0, 400, 400},
        {32767, 32767, 400, 400},  // a corner is no faster than an edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stick at " << c.x << ", " << c.y);
        const double s = speed(stickVelocity(c.x, c.y));
        EXPECT_GE(s, c.least - 1e-9);
        EXPECT_LE(s, c.most + 1e-9);
    }
    // Faster the further out, all the way.
    double last = 0;
    for (int x = 0; x <= 32767; x += 500) {
        const double s = speed(stickVelocity(x, 0));
        EXPECT_GE(s, last) << x;
        last = s;
    }
    // At its edge the stick crosses the 160-pixel board in under half a second.
    EXPECT_LT(160 / speed(stickVelocity(32767, 0)), 0.5);
}

TEST(Stick, MovesThePointerTheWayItLeans) {
    const Velocity right = stickVelocity(20000, 0), up = stickVelocity(0, -20000);
    EXPECT_GT(right.x, 0);
    EXPECT_EQ(right.y, 0);
    EXPECT_EQ(up.x, 0);
    EXPECT_LT(up.y, 0);  // SDL's y grows downwards, as the picture's rows do
    const Velocity diagonal = stickVelocity(-15000, 15000);
    EXPECT_NEAR(diagonal.x, -diagonal.y, 1e-9);
    EXPECT_LT(diagonal.x, 0);
}

}  // namespace
}  // namespace gx
