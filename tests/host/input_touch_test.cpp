// One finger worked as a mouse: a tap, a long press, a drag.
#include <gtest/gtest.h>

#include <vector>

#include "host/input/touch.h"

namespace gx {
namespace {

using Act = TouchGesture::Act;

Act moveTo(int x, int y) {
    return {Act::Move, {x, y}, 0};
}
// The mask holds the buttons down after the act: 1 is the left, 2 the right, and 0 lets go of what
// was held.
Act holding(int mask) {
    return {Act::Buttons, {}, mask};
}

TEST(Touch, TapLongPressAndDrag) {
    constexpr uint64_t ms = 1'000'000;
    // Starts away from zero, because dueNs() answers 0 when no long press is awaited.
    const uint64_t t0 = 5'000 * ms;
    {
        SCOPED_TRACE("a tap: the left button pressed and let go where the finger was");
        TouchGesture g;
        EXPECT_EQ(g.down(t0, {200, 90}), std::vector<Act>{moveTo(200, 90)});
        EXPECT_EQ(g.motion(t0 + 50 * ms, {202, 87}), std::vector<Act>{moveTo(202, 87)});
        // 4 pixels either way from where it came down is still no travel.
        EXPECT_EQ(g.motion(t0 + 80 * ms, {204, 94}), std::vector<Act>{moveTo(204, 94)});
        EXPECT_TRUE(g.tick(t0 + 100 * ms).empty());
        // The press comes together with the release: until the lift, the touch could still have
        // become a long press.
        EXPECT_EQ(g.up(t0 + 150 * ms), (std::vector<Act>{holding(1), holding(0)}));
        EXPECT_FALSE(g.active());
        EXPECT_EQ(g.dueNs(), 0u);
    }
    {
        SCOPED_TRACE("held still: the right button from half a second until it is lifted");
        TouchGesture g;
        g.down(t0, {150, 60});
        EXPECT_EQ(g.dueNs(), t0 + 500 * ms);
        EXPECT_TRUE(g.tick(t0 + 500 * ms - 1).empty());
        EXPECT_EQ(g.tick(t0 + 500 * ms), std::vector<Act>{holding(2)});
        // The right button is already down, so a later tick has nothing to add.
        EXPECT_TRUE(g.tick(t0 + 1000 * ms).empty());
        EXPECT_EQ(g.dueNs(), 0u);
        EXPECT_EQ(g.up(t0 + 900 * ms), std::vector<Act>{holding(0)});
    }
    {
        SCOPED_TRACE("lifted after the long press was due but before it was looked at");
        TouchGesture g;
        g.down(t0, {150, 60});
        // No tick ran in between, so up() has to compare the times itself: 700 ms is past the 500,
        // which makes this a right click.
        EXPECT_EQ(g.up(t0 + 700 * ms), (std::vector<Act>{holding(2), holding(0)}));
    }
    {
        SCOPED_TRACE("a finger that travels more than 4 pixels only moves the pointer");
        TouchGesture g;
        g.down(t0, {100, 100});
        // 5 pixels is one more than a tap allows, and it cancels the awaited long press.
        EXPECT_EQ(g.motion(t0 + 30 * ms, {105, 100}), std::vector<Act>{moveTo(105, 100)});
        EXPECT_EQ(g.dueNs(), 0u);
        EXPECT_TRUE(g.tick(t0 + 1000 * ms).empty());
        // Coming back to the starting point does not undo the travel: the lift below still clicks
        // nothing.
        EXPECT_EQ(g.motion(t0 + 60 * ms, {100, 100}), std::vector<Act>{moveTo(100, 100)});
        EXPECT_TRUE(g.up(t0 + 1000 * ms).empty());
    }
    {
        SCOPED_TRACE("nothing without a finger down");
        TouchGesture g;
        EXPECT_TRUE(g.motion(t0, {1, 1}).empty());
        EXPECT_TRUE(g.up(t0).empty());
        EXPECT_TRUE(g.tick(t0 + 500 * ms).empty());
    }
}

}  // namespace
}  // namespace gx
