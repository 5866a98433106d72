// The window's response as a player sees it, measured from outside the program: a click made
// through XTest, then the window's pixels read back until the part that answers it has changed.
// The knights of both sides jump out and back (g1-f3, b8-c6, f3-g1, c6-b8): each pick-up changes
// the status bar's player, each drop the target square.
//   gambolix-outside-response WINDOW_ID SCALE ROUNDS   (the window at SCALE, the 4:3 picture)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Area {
    int x, y, w, h;  // window pixels
};

Display* display = nullptr;
Window window = 0;
int scale = 3;

int windowX(double x) {
    return static_cast<int>(x * scale);
}
int windowY(double y) {
    return static_cast<int>(y * scale * 1.2);
}

// Picture pixels (x0, y0)-(x1, y1) as a window area.
Area area(int x0, int y0, int x1, int y1) {
    return {windowX(x0), windowY(y0), windowX(x1) - windowX(x0), windowY(y1) - windowY(y0)};
}

std::vector<unsigned long> pixels(const Area& a) {
    XImage* image = XGetImage(display, window, a.x, a.y, static_cast<unsigned>(a.w),
                              static_cast<unsigned>(a.h), AllPlanes, ZPixmap);
    std::vector<unsigned long> out;
    if (!image) return out;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) out.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return out;
}

void pointAt(double x, double y) {
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), windowX(x), windowY(y),
                          &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

// A click, and the milliseconds until `changes` shows something else; -1 after a second.
double click(unsigned button, const Area& changes) {
    const std::vector<unsigned long> before = pixels(changes);
    const auto start = Clock::now();
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    XSync(display, False);
    while (Clock::now() - start < std::chrono::seconds(1)) {
        if (pixels(changes) != before)
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gambolix-outside-response WINDOW_ID SCALE ROUNDS\n");
        return 2;
    }
    window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    scale = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "gambolix-outside-response: no X display\n");
        return 2;
    }
    const Area status = area(0, 32, 96, 72);  // the status bar's piece and player
    auto square = [](int c, int r) {
        return area(133 + 20 * c, 22 + 20 * r, 149 + 20 * c, 38 + 20 * r);
    };
    const int moves[4][4] = {{6, 7, 5, 5}, {1, 0, 2, 2}, {5, 5, 6, 7}, {2, 2, 1, 0}};
    std::vector<double> picks, drops;
    int lost = 0;
    for (int n = 0; n < rounds; ++n)
        for (const auto& m : moves) {
            pointAt(141 + 20 * m[0], 30 + 20 * m[1]);
            const double pick = click(1, status);
            pointAt(141 + 20 * m[2], 30 + 20 * m[3]);
            const double drop = click(3, square(m[2], m[3]));
            if (pick < 0 || drop < 0) ++lost;
            if (pick >= 0) picks.push_back(pick);
            if (drop >= 0) drops.push_back(drop);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    auto report = [](const char* what, std::vector<double> v) {
        if (v.empty()) return std::printf("%s: none\n", what);
        std::sort(v.begin(), v.end());
        const double median = v[v.size() / 2];
        const double p99 = v[std::min(v.size() - 1, static_cast<size_t>(v.size() * 0.99))];
        return std::printf(
            "%s: %zu clicks, median %.1f ms, 99th percentile %.1f ms, most %.1f ms\n", what,
            v.size(), median, p99, v.back());
    };
    report("pick-up (status bar)", picks);
    report("drop (target square)", drops);
    if (lost) std::printf("%d clicks showed nothing within a second\n", lost);
    XCloseDisplay(display);
    return lost ? 1 : 0;
}
