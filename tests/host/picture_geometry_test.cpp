// The picture's geometry without a window: fitting the picture, the pointer's picture pixel, the
// bands of a frame that changed, and the starting scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "host/picture/geometry.h"
#include "machine/screen.h"

namespace gx {
namespace {

TEST(WindowFit, PictureKeepsItsShapeCentredBetweenBars) {
    struct Case {
        Size window;
        bool aspect;
        Rect expected;
    };
    const Case cases[] = {
        {{960, 720}, true, {0, 0, 960, 720}},        // exactly 3 times 320x240
        {{320, 240}, true, {0, 0, 320, 240}},        // scale 1
        {{1280, 720}, true, {160, 0, 960, 720}},     // wider: bars left and right
        {{800, 1000}, true, {0, 200, 800, 600}},     // taller: bars above and below
        {{1366, 768}, true, {171, 0, 1024, 768}},    // odd bar split
        {{640, 400}, false, {0, 0, 640, 400}},       // square pixels
        {{640, 480}, false, {0, 40, 640, 400}},      // square pixels in a 4:3 window
        {{1920, 1080}, false, {96, 0, 1728, 1080}},  // full HD, square pixels
        {{0, 0}, true, {0, 0, 0, 0}},                // minimised
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.window.w << "x" << c.window.h << (c.aspect ? " 4:3" : " square"));
        EXPECT_EQ(fitPicture(c.window, c.aspect), c.expected);
    }
}

TEST(WindowFit, PointMapsToThePicturePixelShownThere) {
    struct Case {
        Size window;
        bool aspect;
        int x, y;
        PixelSpot expected;
    };
    const Case cases[] = {
        // 3x 4:3: each pixel 3 wide and 3.6 tall.
        {{960, 720}, true, 0, 0, {0, 0}},
        {{960, 720}, true, 2, 3, {0, 0}},
        {{960, 720}, true, 3, 4, {1, 1}},
        {{960, 720}, true, 480, 360, {160, 100}},
        {{960, 720}, true, 959, 719, {319, 199}},
        // 4:3 at scale 1: the rows are stretched, so window row 6 is picture row 5.
        {{320, 240}, true, 0, 5, {0, 4}},
        {{320, 240}, true, 0, 6, {0, 5}},
        {{320, 240}, true, 319, 239, {319, 199}},
        // Bars left and right: the picture spans x 160..1119.
        {{1280, 720}, true, 160, 0, {0, 0}},
        {{1280, 720}, true, 100, 360, {0, 100}},  // on the left bar
        {{1280, 720}, true, 1200, 10, {319, 2}},  // on the right bar
        {{1280, 720}, true, 1119, 719, {319, 199}},
        // Square pixels with bars above and below: the picture spans y 40..439.
        {{640, 480}, false, 0, 39, {0, 0}},
        {{640, 480}, false, 2, 42, {1, 1}},
        {{640, 480}, false, 639, 479, {319, 199}},
        // Outside the window (the pointer held and dragged out).
        {{960, 720}, true, -5, -5, {0, 0}},
        {{960, 720}, true, 2000, 2000, {319, 199}},
        // A window with no room at all.
        {{0, 0}, true, 10, 10, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.window.w << "x" << c.window.h << (c.aspect ? " 4:3" : " square") << " at "
                     << c.x << "," << c.y);
        EXPECT_EQ(pictureSpotAt(c.x, c.y, fitPicture(c.window, c.aspect)), c.expected);
    }
}

TEST(WindowFit, ScalingShowsEveryPixelWhereThePointerFindsIt) {
    // The frame is scaled with the same sampling as the pointer is mapped with, so that the
    // pointer's tip lands on the pixel the player sees under it; nearest-neighbour upscaling
    // drops no picture row or column.
    const struct {
        Size window;
        bool aspect;
    } cases[] = {{{960, 720}, true}, {{1366, 768}, true}, {{333, 251}, true}, {{640, 480}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window.w << "x" << c.window.h);
        const Rect r = fitPicture(c.window, c.aspect);
        const std::vector<int> cols = sampleMap(r.w, Screen::kWidth);
        const std::vector<int> rows = sampleMap(r.h, Screen::kHeight);
        for (int x = 0; x < r.w; ++x) ASSERT_EQ(pictureSpotAt(r.x + x, r.y, r).x, cols[x]) << x;
        for (int y = 0; y < r.h; ++y) ASSERT_EQ(pictureSpotAt(r.x, r.y + y, r).y, rows[y]) << y;
        EXPECT_TRUE(std::is_sorted(cols.begin(), cols.end()));
        EXPECT_EQ(std::set<int>(cols.begin(), cols.end()).size(), size_t{Screen::kWidth});
        EXPECT_EQ(std::set<int>(rows.begin(), rows.end()).size(), size_t{Screen::kHeight});
    }
}

TEST(WindowFit, WindowSpanCoversExactlyTheWindowPixelsShowingARange) {
    const std::vector<int> rows = sampleMap(720, Screen::kHeight);  // 3.6 window rows a pixel
    EXPECT_EQ(windowSpan(rows, 0, 0), (Span{0, 3}));
    EXPECT_EQ(windowSpan(rows, 1, 1), (Span{4, 6}));
    EXPECT_EQ(windowSpan(rows, 199, 199), (Span{716, 719}));
    EXPECT_EQ(windowSpan(rows, 0, 199), (Span{0, 719}));
    for (const auto& [first, last] : {std::pair{17, 17}, {50, 61}, {120, 198}}) {
        const Span s = windowSpan(rows, first, last);
        EXPECT_EQ(rows[s.first], first);
        EXPECT_EQ(rows[s.last], last);
        EXPECT_LT(rows[s.first - 1], first);
        EXPECT_GT(rows[s.last + 1], last);
    }
    // Shrunk below its size some pixels are not shown at all.
    const std::vector<int> small = sampleMap(100, Screen::kWidth);
    const Span none = windowSpan(small, 0, 0);
    EXPECT_GT(none.first, none.last);
}

TEST(WindowFrames, ChangedBandsCoverEveryDifferenceRunByRun) {
    using Frame = std::vector<uint32_t>;
    auto with = [](std::initializer_list<std::pair<int, int>> pixels) {
        Frame f(Screen::kWidth * Screen::kHeight, 7);
        for (auto [x, y] : pixels) f[y * Screen::kWidth + x] = 9;
        return f;
    };
    const Frame plain = with({});
    struct Case {
        const char* what;
        Frame after;
        std::vector<Rect> bands;
    };
    const Case cases[] = {
        {"none", plain, {}},
        {"one pixel", with({{5, 7}}), {{5, 7, 1, 1}}},
        {"adjacent rows", with({{10, 20}, {30, 21}}), {{10, 20, 21, 2}}},
        {"far corners", with({{0, 0}, {319, 199}}), {{0, 0, 1, 1}, {319, 199, 1, 1}}},
        {"gap of a row", with({{4, 50}, {4, 52}}), {{4, 50, 1, 1}, {4, 52, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(changedBands(plain.data(), c.after.data()), c.bands);
        EXPECT_EQ(changedBands(c.after.data(), plain.data()), c.bands);
    }
}

TEST(WindowScale, LargestWholeMultipleThatFitsTheDesktopComfortably) {
    struct Case {
        Size desktop;
        bool aspect;
        int expected;
    };
    const Case cases[] = {
        {{1280, 1024}, true, 3},   // 960x720
        {{1920, 1080}, true, 3},   // height decides: 4x240 = 960 > 85% of 1080
        {{1920, 1080}, false, 4},  // 1280x800
        {{1280, 770}, true, 2},    // a laptop's area below its panel
        {{3840, 2160}, true, 7},  {{640, 480}, true, 1},
        {{300, 200}, true, 1},  // too small for any: still 1
        {{0, 0}, true, 2},      // unknown desktop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.desktop.w << "x" << c.desktop.h << (c.aspect ? " 4:3" : " square"));
        EXPECT_EQ(chooseScale(c.desktop, c.aspect), c.expected);
    }
    EXPECT_EQ(windowSizeForScale(3, true), (Size{960, 720}));
    EXPECT_EQ(windowSizeForScale(2, false), (Size{640, 400}));
}

TEST(WindowScale, AnAskedScaleIsCutToTheLargestThatFitsTheDesktop) {
    struct Case {
        Size desktop;
        bool aspect;
        int fits;
    };
    const Case cases[] = {
        {{1920, 1080}, true, 4},   // 1280x960; 5 would be 1200 high
        {{1920, 1080}, false, 5},  // 1600x1000
        {{1280, 960}, true, 4},    // exactly the desktop
        {{1279, 960}, true, 3},    // a pixel short
        {{300, 200}, true, 1},     // nothing fits: still 1
        {{0, 0}, true, 16},        // unknown desktop: any scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.desktop.w << "x" << c.desktop.h << (c.aspect ? " 4:3" : " square"));
        EXPECT_EQ(largestFittingScale(c.desktop, c.aspect), c.fits);
    }
}

// A remembered place is kept only where enough of the window would show on a display to be
// found again: a monitor since unplugged or a smaller desktop gives a centred window instead.
TEST(WindowPlace, ARememberedPlaceMustShowOnADisplay) {
    const std::vector<Rect> one = {{0, 0, 1920, 1080}};
    const std::vector<Rect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        Rect window;
        const std::vector<Rect>* displays;
        bool shows;
    };
    const Case cases[] = {
        {{100, 100, 960, 720}, &one, true},
        {{-860, 100, 960, 720}, &one, true},  // 100 units still on the left edge
        {{-861, 100, 960, 720}, &one, false},
        {{100, 1040, 960, 720}, &one, true},  // its top 40 units at the bottom
        {{100, 1041, 960, 720}, &one, false},
        {{2200, 100, 960, 720}, &one, false},  // on a monitor since unplugged
        {{2200, 100, 960, 720}, &two, true},
        {{1900, 2000, 960, 720}, &two, false},  // below both
        {{100, 100, 960, 720}, nullptr, false},
    };
    const std::vector<Rect> none;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.x) + "," + std::to_string(c.window.y));
        EXPECT_EQ(showsOnADisplay(c.window, c.displays ? *c.displays : none), c.shows);
    }
}

}  // namespace
}  // namespace gx
