/*
 * Holds the arithmetic for sizing and placing the picture, mapping between window and picture
 * pixels, and finding what changed between two frames. sampleMap and pictureSpotAt share
 * sampledPixel, so a point in the window maps to the very pixel drawn there. The functions keep no
 * state.
 */
#include "host/picture/geometry.h"

#include <algorithm>
#include <cstring>

#include "machine/screen.h"

namespace gx {

Size pictureUnits(bool aspect) {
    return {Screen::kWidth, aspect ? 240 : Screen::kHeight};
}

Size windowSizeForScale(int scale, bool aspect) {
    const Size u = pictureUnits(aspect);
    return {u.w * scale, u.h * scale};
}

// For a 1920x1080 desktop with the 4:3 shape, the width allows 163200 / 32000 = 5 and the height
// 91800 / 24000 = 3, so the scale is 3.
int chooseScale(Size desktop, bool aspect) {
    if (desktop.w <= 0 || desktop.h <= 0) return 2;
    const Size u = pictureUnits(aspect);
    // n * u.w <= 0.85 * desktop.w, in whole numbers.
    const int byWidth = desktop.w * 85 / (100 * u.w);
    const int byHeight = desktop.h * 85 / (100 * u.h);
    return std::max(1, std::min(byWidth, byHeight));
}

int largestFittingScale(Size desktop, bool aspect) {
    if (desktop.w <= 0 || desktop.h <= 0) return 16;
    const Size u = pictureUnits(aspect);
    return std::max(1, std::min(desktop.w / u.w, desktop.h / u.h));
}

bool showsOnADisplay(const Rect& window, const std::vector<Rect>& displays) {
    for (const Rect& d : displays) {
        // The overlap of two intervals, negative when they lie apart. A window smaller than the
        // threshold has to be wholly visible in that direction.
        const long w = std::min<long>(window.x + window.w, d.x + d.w) - std::max(window.x, d.x);
        const long h = std::min<long>(window.y + window.h, d.y + d.h) - std::max(window.y, d.y);
        if (w >= std::min(100, window.w) && h >= std::min(40, window.h)) return true;
    }
    return false;
}

Rect fitPicture(Size window, bool aspect) {
    const Size u = pictureUnits(aspect);
    if (window.w <= 0 || window.h <= 0) return {0, 0, 0, 0};
    Rect r;
    // Compares the two shapes by cross-multiplying, which avoids fractions. A 1000x1000 window at
    // 4:3 takes the full width and a height of 750, placed at y = 125.
    if (static_cast<long>(window.w) * u.h <= static_cast<long>(window.h) * u.w) {
        // Narrower than the picture: full width, bars above and below.
        r.w = window.w;
        r.h = static_cast<int>((static_cast<long>(window.w) * u.h + u.w / 2) / u.w);
    } else {
        r.h = window.h;
        r.w = static_cast<int>((static_cast<long>(window.h) * u.w + u.h / 2) / u.h);
    }
    r.w = std::min(r.w, window.w);
    r.h = std::min(r.h, window.h);
    r.x = (window.w - r.w) / 2;
    r.y = (window.h - r.h) / 2;
    return r;
}

namespace {

// The source pixel whose area holds the centre of window pixel `at`, as nearest-neighbour
// scaling samples it; clamped to 0..n-1.
int sampledPixel(int at, int start, int length, int n) {
    if (length <= 0) return 0;
    const long rel = static_cast<long>(at) - start;
    if (rel < 0) return 0;
    // The centre lies at rel + 1/2; doubling both sides keeps it whole. With 320 pixels over 640,
    // rel 1 gives 960 / 1280 = 0 and rel 2 gives 1600 / 1280 = 1.
    const long p = (2 * rel + 1) * n / (2L * length);
    return static_cast<int>(std::min<long>(p, n - 1));
}

}  // namespace

std::vector<int> sampleMap(int length, int n) {
    std::vector<int> map(static_cast<size_t>(std::max(length, 0)));
    for (int i = 0; i < length; ++i) map[i] = sampledPixel(i, 0, length, n);
    return map;
}

// The binary searches need a map that never decreases, as sampleMap builds it. In {0, 0, 1, 1, 2,
// 2} pixel 1 gives 2..3. In a shrunk map {1, 3} pixel 2 is not shown, and the result is the empty
// span 1..0.
Span windowSpan(const std::vector<int>& map, int first, int last) {
    const auto lo = std::lower_bound(map.begin(), map.end(), first);
    const auto hi = std::upper_bound(map.begin(), map.end(), last);
    return {static_cast<int>(lo - map.begin()), static_cast<int>(hi - map.begin()) - 1};
}

std::vector<Rect> changedBands(const uint32_t* before, const uint32_t* after) {
    std::vector<Rect> bands;
    bool open = false;
    int x0 = 0, x1 = 0, y0 = 0;
    // Runs one step past the last row: that extra step counts as equal and closes a band still
    // open at the bottom edge.
    for (int y = 0; y <= Screen::kHeight; ++y) {
        int first = -1, last = -1;
        if (y < Screen::kHeight) {
            const uint32_t* b = before + y * Screen::kWidth;
            const uint32_t* a = after + y * Screen::kWidth;
            const bool same = std::memcmp(a, b, Screen::kWidth * sizeof(uint32_t)) == 0;
            for (int x = 0; x < Screen::kWidth && !same; ++x) {
                if (a[x] == b[x]) continue;
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first >= 0) {
            if (!open) {
                open = true;
                y0 = y;
                x0 = first;
                x1 = last;
            } else {
                x0 = std::min(x0, first);
                x1 = std::max(x1, last);
            }
        } else if (open) {
            // `y` is the first equal row after the band, so rows 3 to 5 are closed at 6 with a
            // height of 3.
            bands.push_back({x0, y0, x1 - x0 + 1, y - y0});
            open = false;
        }
    }
    return bands;
}

PixelSpot pictureSpotAt(int x, int y, const Rect& picture) {
    return {sampledPixel(x, picture.x, picture.w, Screen::kWidth),
            sampledPixel(y, picture.y, picture.h, Screen::kHeight)};
}

}  // namespace gx
