// The window's rules without a window: fitting the picture, the starting scale, the pointer's
// picture pixel, the keys, and the pointer's shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host/shared/geometry.h"
#include "host/shared/keys.h"
#include "host/shared/pointer_arrow.h"
#include "machine/keyboard.h"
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

TEST(WindowKeys, KeysWithoutCharacterGiveTheirTextsByThemselves) {
    constexpr int kLetterA = 4, kDigit5 = 34, kLeftShift = 225;
    struct Case {
        int usage;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {hid::kReturn, {"\r"}},
        {hid::kKeypadEnter, {"\r"}},
        {hid::kEscape, {"\x1b"}},
        {hid::kBackspace, {"\b"}},
        {hid::kTab, {"\t"}},
        {hid::kUp, {scanKey(72)}},
        {hid::kDown, {scanKey(80)}},
        {hid::kLeft, {scanKey(75)}},
        {hid::kRight, {scanKey(77)}},
        {hid::kHome, {scanKey(71)}},
        {hid::kEnd, {scanKey(79)}},
        {hid::kPageUp, {scanKey(73)}},
        {hid::kPageDown, {scanKey(81)}},
        {hid::kInsert, {scanKey(82)}},
        {hid::kDelete, {scanKey(83)}},
        {hid::kF1 + 2, {scanKey(61)}},
        {hid::kF1 + 4, {scanKey(63)}},
        {hid::kF10, {scanKey(68)}},
        {hid::kF11, {scanKey(133)}},
        {hid::kKeypad1, {"1"}},
        {hid::kKeypad1 + 4, {"5"}},
        {hid::kKeypad9, {"9"}},
        {hid::kKeypad0, {"0"}},
        // Characters come through text input, so a press of their key gives nothing.
        {kLetterA, {}},
        {kDigit5, {}},
        {hid::kSpace, {}},
        {kLeftShift, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "usage " << c.usage);
        KeyTranslator t;
        const KeyTranslator::Press press = t.keyDown(c.usage, false);
        EXPECT_EQ(press.host, HostKey::None);
        EXPECT_EQ(press.keys, c.keys);
    }
}

TEST(WindowKeys, HostKeysAreTheWindowsAndReachNoProgram) {
    struct Case {
        int usage;
        bool alt;
        HostKey host;
    };
    const Case cases[] = {
        {hid::kReturn, true, HostKey::ToggleFullscreen},
        {hid::kKeypadEnter, true, HostKey::ToggleFullscreen},
        {hid::kF12, false, HostKey::Screenshot},
        {hid::kF12, true, HostKey::Screenshot},
        {hid::kF1, false, HostKey::Help},
        {hid::kF2, false, HostKey::KeyboardPointer},
    };
    KeyTranslator t;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "usage " << c.usage << (c.alt ? " with Alt" : ""));
        const KeyTranslator::Press press = t.keyDown(c.usage, c.alt);
        EXPECT_EQ(press.host, c.host);
        EXPECT_TRUE(press.keys.empty());
    }
    // Alt with another key is an ordinary key.
    EXPECT_EQ(t.keyDown(hid::kUp, true).keys, std::vector<std::string>{scanKey(72)});
}

TEST(WindowKeys, KeypadDigitCountsOnceWithOrWithoutNumLock) {
    constexpr int kDigit5 = 34;
    KeyTranslator t;
    std::vector<std::string> got;
    auto take = [&](std::vector<std::string> keys) {
        got.insert(got.end(), keys.begin(), keys.end());
    };
    // NumLock on: the key press and then its echo as text.
    take(t.keyDown(hid::kKeypad1 + 4, false).keys);
    take(t.textInput("5"));
    EXPECT_EQ(got, std::vector<std::string>{"5"});
    // NumLock off: no echo; a following main-row 5 is a key of its own.
    got.clear();
    take(t.keyDown(hid::kKeypad1 + 4, false).keys);
    take(t.keyDown(kDigit5, false).keys);
    take(t.textInput("5"));
    EXPECT_EQ(got, (std::vector<std::string>{"5", "5"}));
}

TEST(WindowKeys, TypedTextGivesOneKeyPerCharacter) {
    KeyTranslator t;
    EXPECT_EQ(t.textInput("Ab"), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(t.textInput(" "), std::vector<std::string>{" "});
    EXPECT_EQ(t.textInput("\xC3\xA4q"), (std::vector<std::string>{"\xC3\xA4", "q"}));  // "äq"
    EXPECT_TRUE(t.textInput("\r\x1b\x7f").empty());
}

TEST(WindowKeys, ModifiersAloneAreNoKeyPress) {
    for (int usage : {224, 225, 226, 227, 228, 229, 230, 231, hid::kCapsLock, hid::kNumLock})
        EXPECT_TRUE(isModifierKey(usage)) << usage;
    for (int usage : {hid::kReturn, hid::kSpace, hid::kF12, 4}) EXPECT_FALSE(isModifierKey(usage));
}

// The arrow over a frame of one background colour.
class PointerArrow : public ::testing::Test {
  protected:
    static constexpr uint32_t kBackground = 0xFF123456;
    static constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

    // The frame with a guard row band after it, to see writes past its end.
    std::vector<uint32_t> store =
        std::vector<uint32_t>(Screen::kWidth * (Screen::kHeight + kArrowHeight), kBackground);
    std::span<uint32_t> frame{store.data(), static_cast<size_t>(Screen::kWidth* Screen::kHeight)};

    uint32_t at(int x, int y) const { return store[y * Screen::kWidth + x]; }
};

TEST_F(PointerArrow, WhiteWithABlackEdgeAndItsTipAtTheHotSpot) {
    const int x = 100, y = 50;
    drawPointerArrow(frame, x, y);
    EXPECT_EQ(at(x, y), kBlack);
    int white = 0;
    for (int py = 0; py < Screen::kHeight; ++py) {
        for (int px = 0; px < Screen::kWidth; ++px) {
            const uint32_t v = at(px, py);
            if (v == kBackground) continue;
            // Nothing above or left of the tip, nothing beyond the arrow's box.
            EXPECT_TRUE(px >= x && py >= y && px < x + kArrowWidth && py < y + kArrowHeight)
                << px << "," << py;
            ASSERT_TRUE(v == kBlack || v == kWhite);
            if (v != kWhite) continue;
            ++white;
            // Every white pixel is closed in: no background beside it.
            EXPECT_NE(at(px - 1, py), kBackground) << px << "," << py;
            EXPECT_NE(at(px + 1, py), kBackground) << px << "," << py;
            EXPECT_NE(at(px, py - 1), kBackground) << px << "," << py;
            EXPECT_NE(at(px, py + 1), kBackground) << px << "," << py;
        }
    }
    EXPECT_GE(white, 20);
}

TEST_F(PointerArrow, ClippedAtTheFramesEdges) {
    drawPointerArrow(frame, Screen::kWidth - 1, Screen::kHeight - 1);
    EXPECT_EQ(at(Screen::kWidth - 1, Screen::kHeight - 1), kBlack);
    const auto changed =
        std::count_if(store.begin(), store.end(), [](uint32_t v) { return v != kBackground; });
    EXPECT_EQ(changed, 1);  // only the tip: no wrap to the next row, nothing past the end

    std::fill(store.begin(), store.end(), kBackground);
    drawPointerArrow(frame, -3, -3);  // partly off the top-left corner
    const auto drawn =
        std::count_if(store.begin(), store.end(), [](uint32_t v) { return v != kBackground; });
    EXPECT_GT(drawn, 0);
    for (int px = kArrowWidth; px < Screen::kWidth; ++px) EXPECT_EQ(at(px, 0), kBackground);
    for (int py = 0; py < kArrowHeight; ++py)  // no wrap from the left edge
        EXPECT_EQ(at(Screen::kWidth - 1, py), kBackground) << py;
}

TEST(WindowKeys, CtrlZTakesBackAndCtrlYOrCtrlShiftZPutsBack) {
    const struct {
        char letter;
        bool ctrl, shift, alt;
        HostKey key;
    } cases[] = {
        {'z', true, false, false, HostKey::Undo},  {'z', true, true, false, HostKey::Redo},
        {'y', true, false, false, HostKey::Redo},  {'y', true, true, false, HostKey::None},
        {'z', false, false, false, HostKey::None}, {'z', true, false, true, HostKey::None},
        {'x', true, false, false, HostKey::None},  {0, true, false, false, HostKey::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.letter ? c.letter : '0') << " ctrl " << c.ctrl
                                          << " shift " << c.shift << " alt " << c.alt);
        EXPECT_EQ(editKey(c.letter, c.ctrl, c.shift, c.alt), c.key);
    }
}

}  // namespace
}  // namespace gx
