#include "host/window/sdl_window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "host/window/x11_workaround.h"

namespace gx {
namespace {

// The display a window is asked of, for messages.
std::string displayName() {
    if (const char* d = std::getenv("DISPLAY")) return std::string("display ") + d;
    if (const char* w = std::getenv("WAYLAND_DISPLAY")) return std::string("Wayland display ") + w;
    return "the display";
}

}  // namespace

uint64_t nowNs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

int waitMs(uint64_t ns) {
    return static_cast<int>(std::min<uint64_t>((ns + 999'999) / 1'000'000, 1'000'000));
}

SdlWindow::SdlWindow(const WindowSettings& settings) : aspect_(settings.aspect) {
    // A small window has no reason to switch the desktop's compositor off, as SDL would.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Touch is taken as itself (a tap, a long press), not as SDL's stand-in mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Only a desktop's display will do: without one SDL would settle for drawing off the
    // screen, and the program would run where nobody can see it. SDL_VIDEODRIVER still
    // chooses any driver.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (std::getenv("DISPLAY")) drivers = "x11";
        if (std::getenv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty())
            throw std::runtime_error(
                "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    forgiveStaleWakeups();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const std::string message =
            "cannot open a window on " + displayName() + ": " + SDL_GetError();
        SDL_Quit();
        throw std::runtime_error(message);
    }

    SDL_Rect usable{};
    Size desktop;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) desktop = {usable.w, usable.h};
    int scale = settings.scale > 0 ? settings.scale : chooseScale(desktop, settings.aspect);
    if (settings.scale > 0 && !settings.fullscreen) {
        const int fits = largestFittingScale(desktop, settings.aspect);
        if (scale > fits) {
            std::cerr << "gambolix: --scale " << scale << " does not fit the " << desktop.w << "x"
                      << desktop.h << " desktop; using " << fits << '\n';
            scale = fits;
        }
    }
    const Size size = windowSizeForScale(scale, settings.aspect);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Gambolix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                               size.h, flags);
    if (!window_) {
        const std::string message =
            "cannot open a window on " + displayName() + ": " + SDL_GetError();
        SDL_Quit();
        throw std::runtime_error(message);
    }
    const Size least = pictureUnits(settings.aspect);
    SDL_SetWindowMinimumSize(window_, least.w, least.h);
}

SdlWindow::~SdlWindow() {
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

Size SdlWindow::size() const {
    Size win;
    SDL_GetWindowSize(window_, &win.w, &win.h);
    return win;
}

PixelSpot SdlWindow::spotAt(int x, int y) const {
    return pictureSpotAt(x, y, fitPicture(size(), aspect_));
}

void SdlWindow::toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlWindow::setTitle(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}

uint64_t SdlWindow::refreshPeriodNs() const {
    SDL_DisplayMode mode{};
    int hz = 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = kFallbackRefreshHz;
    return 1'000'000'000ULL / static_cast<uint64_t>(hz);
}

int SdlWindow::connectionFd() const {
    return x11ConnectionFd(window_);
}

}  // namespace gx
