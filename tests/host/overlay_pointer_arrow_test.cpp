// The pointer's arrow drawn into a frame: its shape, its tip, and its clipping at the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "host/overlay/pointer_arrow.h"
#include "machine/screen.h"

namespace gx {
namespace {

// The arrow over a frame of one background colour.
class PointerArrow : public ::testing::Test {
  protected:
    static constexpr uint32_t kBackground = 0xFF123456;
    static constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
    static constexpr int kWide = 8, kTall = 13;  // the arrow's box, its tip the top-left pixel

    // The frame with a guard row band after it, to see writes past its end.
    std::vector<uint32_t> store =
        std::vector<uint32_t>(Screen::kWidth * (Screen::kHeight + kTall), kBackground);
    std::span<uint32_t> frame{store.data(), static_cast<size_t>(Screen::kWidth* Screen::kHeight)};

    uint32_t at(int x, int y) const { return store[y * Screen::kWidth + x]; }
};

TEST_F(PointerArrow, WhiteWithABlackEdgeAndItsTipAtTheHotSpot) {
    const int x = 100, y = 50;
    drawPointerArrow(frame, x, y);
    EXPECT_EQ(at(x, y), kBlack);
    int white = 0, right = x, bottom = y;
    for (int py = 0; py < Screen::kHeight; ++py) {
        for (int px = 0; px < Screen::kWidth; ++px) {
            const uint32_t v = at(px, py);
            if (v == kBackground) continue;
            // Nothing above or left of the tip, nothing beyond the arrow's box.
            EXPECT_TRUE(px >= x && py >= y && px < x + kWide && py < y + kTall) << px << "," << py;
            right = std::max(right, px);
            bottom = std::max(bottom, py);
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
    EXPECT_EQ(right, x + kWide - 1) << "the arrow fills its box's width";
    EXPECT_EQ(bottom, y + kTall - 1) << "and its height";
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
    for (int px = kWide; px < Screen::kWidth; ++px) EXPECT_EQ(at(px, 0), kBackground);
    for (int py = 0; py < kTall; ++py)  // no wrap from the left edge
        EXPECT_EQ(at(Screen::kWidth - 1, py), kBackground) << py;
}

}  // namespace
}  // namespace gx
