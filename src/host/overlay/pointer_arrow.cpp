/*
 * Stamps a small arrow bitmap into a frame, with its top-left pixel at the given point. Each pixel
 * is clipped by itself, so an arrow partly or wholly off the picture is fine.
 */
#include "host/overlay/pointer_arrow.h"

#include "machine/screen.h"

namespace gx {
namespace {

// '#' black edge, 'o' white, '.' the picture shows through. The tip is the top-left pixel.
constexpr const char* kArrow[kArrowHeight] = {
    "#.......",  //
    "##......",  //
    "#o#.....",  //
    "#oo#....",  //
    "#ooo#...",  //
    "#oooo#..",  //
    "#ooooo#.",  //
    "#oooooo#",  //
    "#ooo####",  //
    "#o#oo#..",  //
    "##.#oo#.",  //
    "...#oo#.",  //
    "....##..",  //
};

}  // namespace

void drawPointerArrow(std::span<uint32_t> frame, int x, int y, uint32_t black, uint32_t white) {
    for (int r = 0; r < kArrowHeight; ++r) {
        const int py = y + r;
        if (py < 0 || py >= Screen::kHeight) continue;
        for (int c = 0; c < kArrowWidth; ++c) {
            // Tested per column, because a pixel beyond the right edge would otherwise land at the
            // start of the next row.
            const int px = x + c;
            if (px < 0 || px >= Screen::kWidth) continue;
            const char m = kArrow[r][c];
            if (m == '.') continue;
            const size_t at = static_cast<size_t>(py) * Screen::kWidth + px;
            // Also guards against a frame shorter than the full picture.
            if (at < frame.size()) frame[at] = m == '#' ? black : white;
        }
    }
}

}  // namespace gx
