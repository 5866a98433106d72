// Where the picture sits in a window or a page: its shape, the window's scale, the letterboxing,
// the mapping of a point back to a picture pixel, and the bands of a frame that changed. Pure
// rules, checked without a display.
#pragma once

#include <cstdint>
#include <vector>

namespace gx {

struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
    Size size() const { return {w, h}; }
};

struct PixelSpot {
    int x = 0, y = 0;
    bool operator==(const PixelSpot&) const = default;
};

// The picture's shape in window units. A monitor of the day showed the 320x200 mode as a 4:3
// picture, each pixel 1.2 times as tall as wide: 320x240 units. Square pixels: 320x200.
Size pictureUnits(bool aspect);

// The window for a whole-number scale: that many times the picture's units.
Size windowSizeForScale(int scale, bool aspect);

// The largest whole scale whose window fits comfortably (within 85% of each side) into the
// desktop's usable area; 1 at least, 2 when the desktop's size is unknown (0 or less).
int chooseScale(Size desktop, bool aspect);

// The largest whole scale whose window fits the desktop at all (at least 1; any scale when the
// desktop's size is unknown).
int largestFittingScale(Size desktop, bool aspect);

// Whether a window at `window` (a remembered place and size) would show enough of itself on one
// of the displays to be found and moved: at least 100x40 units of it on one of them.
bool showsOnADisplay(const Rect& window, const std::vector<Rect>& displays);

// The picture's place in a window (or its drawable area) of the given size: as large as fits
// with its shape kept, centred, the rest left to black bars.
Rect fitPicture(Size window, bool aspect);

// The picture pixel (0..319, 0..199) shown at window point (x, y), the picture placed at
// `picture`. Points on the bars or outside the window give the nearest edge pixel.
PixelSpot pictureSpotAt(int x, int y, const Rect& picture);

// Nearest-neighbour scaling of `n` picture pixels onto `length` window pixels: for each window
// pixel, the picture pixel whose area holds its centre. pictureSpotAt samples the same way.
std::vector<int> sampleMap(int length, int n);

// The window pixels [first, last] of a sample map that show picture pixels first..last; an
// empty span (first > last) when none do.
struct Span {
    int first = 0, last = -1;
    bool operator==(const Span&) const = default;
};
Span windowSpan(const std::vector<int>& map, int first, int last);

// Where two 320x200 frames differ: one rectangle (in picture pixels) for each run of rows that
// differ, as wide as the differences within it. Nothing when the frames are equal.
std::vector<Rect> changedBands(const uint32_t* before, const uint32_t* after);

}  // namespace gx
