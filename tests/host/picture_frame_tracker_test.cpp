// The frame tracker: only a real difference is a new frame.
#include <gtest/gtest.h>

#include "host/picture/frame_tracker.h"
#include "machine/screen.h"

namespace gx {
namespace {

TEST(FrameTracker, ANewFrameIsADifferenceNotADraw) {
    Screen screen;
    FrameTracker tracker;
    const PointerState here{true, 10, 20}, there{true, 11, 20};
    EXPECT_TRUE(tracker.changed(screen, here)) << "nothing shown yet";
    tracker.shown(screen, here, true);
    EXPECT_FALSE(tracker.changed(screen, here));

    // The same pixel drawn again is no new frame; another one is.
    screen.box(5, 5, 5, 5, screen.point(5, 5));
    EXPECT_FALSE(tracker.changed(screen, here));
    screen.box(5, 5, 5, 5, screen.point(5, 5) + 1);
    EXPECT_TRUE(tracker.changed(screen, here));
    EXPECT_TRUE(tracker.screenDiffers(screen));
    tracker.shown(screen, here, true);
    EXPECT_FALSE(tracker.screenDiffers(screen));

    EXPECT_TRUE(tracker.changed(screen, there)) << "the pointer moved";
    EXPECT_TRUE(tracker.changed(screen, PointerState{})) << "the pointer hidden";

    // An overlay that covers the picture is a change once, and hides what lies under it.
    EXPECT_TRUE(tracker.changed(screen, here, 1, true));
    tracker.shown(screen, here, false, 1);
    screen.box(6, 6, 6, 6, screen.point(6, 6) + 1);
    EXPECT_FALSE(tracker.changed(screen, there, 1, true));
    EXPECT_TRUE(tracker.changed(screen, here, 0, false)) << "the overlay put away";

    tracker.shown(screen, here, true);
    tracker.redraw();
    EXPECT_TRUE(tracker.changed(screen, here));
}

}  // namespace
}  // namespace gx
