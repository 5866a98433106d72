#include "host/window/sdl_window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "host/window/x11_workaround.h"
#include "machine/shown_text.h"

namespace gx {
namespace {

// The display a window is asked of, for messages.
std::string displayName() {
    if (const char* d = std::getenv("DISPLAY")) return "display " + shownName(d);
    if (const char* w = std::getenv("WAYLAND_DISPLAY")) return "Wayland display " + shownName(w);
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
    // The window's class is the desktop entry's StartupWMClass, so that a dock groups the window
    // with its launcher (SDL would name it after the program, gambolix-window).
    ::setenv("SDL_VIDEO_X11_WMCLASS", "gambolix", 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", "gambolix", 0);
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
            "cannot open a window on " + displayName() + ": " + shownText(SDL_GetError(), 200);
        SDL_Quit();
        throw std::runtime_error(message);
    }

    SDL_Rect usable{};
    Size desktop;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) desktop = {usable.w, usable.h};
    Size size;
    if (settings.scale == 0 && settings.windowW > 0 && settings.windowH > 0 &&
        (desktop.w <= 0 || (settings.windowW <= desktop.w && settings.windowH <= desktop.h))) {
        // The size the window was left at, while it still fits the desktop.
        size = {settings.windowW, settings.windowH};
    } else {
        int scale = settings.scale > 0 ? settings.scale : chooseScale(desktop, settings.aspect);
        if (settings.scale > 0 && !settings.fullscreen) {
            const int fits = largestFittingScale(desktop, settings.aspect);
            if (scale > fits) {
                std::cerr << "gambolix: the scale " << scale << " does not fit the " << desktop.w
                          << "x" << desktop.h << " desktop; using " << fits << '\n';
                scale = fits;
            }
        }
        size = windowSizeForScale(scale, settings.aspect);
    }
    // The place it was left at, while enough of it shows on a display to be found there.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (settings.placed) {
        std::vector<Rect> displays;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect b{};
            if (SDL_GetDisplayBounds(i, &b) == 0) displays.push_back({b.x, b.y, b.w, b.h});
        }
        if (showsOnADisplay({settings.placeX, settings.placeY, size.w, size.h}, displays)) {
            x = settings.placeX;
            y = settings.placeY;
        }
    }
    // The drawable's own pixels on a desktop that scales windows: the picture is then scaled in
    // them, as sharp as the display shows.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Gambolix", x, y, size.w, size.h, flags);
    if (!window_) {
        const std::string message =
            "cannot open a window on " + displayName() + ": " + shownText(SDL_GetError(), 200);
        SDL_Quit();
        throw std::runtime_error(message);
    }
    const Size least = pictureUnits(settings.aspect);
    SDL_SetWindowMinimumSize(window_, least.w, least.h);
    windowed_ = size;
    refreshSize();
}

SdlWindow::~SdlWindow() {
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool SdlWindow::refreshSize() {
    const Size was = size_, wasPixels = pixels_;
    SDL_GetWindowSize(window_, &size_.w, &size_.h);
    SDL_GetWindowSizeInPixels(window_, &pixels_.w, &pixels_.h);
    // What the X server has is what shows; the drawable's pixels keep SDL's ratio to it.
    Size real;
    if (x11WindowSize(window_, &real.w, &real.h) && real.w > 0 && real.h > 0 && real != size_) {
        if (size_.w > 0 && size_.h > 0)
            pixels_ = {static_cast<int>(static_cast<long>(real.w) * pixels_.w / size_.w),
                       static_cast<int>(static_cast<long>(real.h) * pixels_.h / size_.h)};
        size_ = real;
    }
    if (!fullscreen() && size_.w > 0 && size_.h > 0) windowed_ = size_;
    return size_ != was || pixels_ != wasPixels;
}

PixelSpot SdlWindow::spotAt(int x, int y) const {
    // Events come in window units; the picture is placed in the drawable's pixels.
    const Size units = size(), px = pixelSize();
    if (units.w > 0 && units.h > 0 && px != units) {
        x = static_cast<int>(static_cast<long>(x) * px.w / units.w);
        y = static_cast<int>(static_cast<long>(y) * px.h / units.h);
    }
    return pictureSpotAt(x, y, fitPicture(px, aspect_));
}

PixelSpot SdlWindow::place() const {
    PixelSpot at;
    SDL_GetWindowPosition(window_, &at.x, &at.y);
    // A window manager puts the frame where a window is asked to open, and the inside within it.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
        at.x -= left;
        at.y -= top;
    }
    return at;
}

bool SdlWindow::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::toggleFullscreen() {
    if (!fullscreen()) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        // A window manager gives the window its size back; without one its size never changed,
        // but SDL would take it to be the screen's from now on.
        const Size back = windowed_;
        SDL_SetWindowSize(window_, back.w, back.h);
        // Until the window manager has answered, the window may still be the screen's size.
        refreshSize();
        windowed_ = back;
        return;
    }
    refreshSize();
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

Size SdlWindow::desktopSize() const {
    SDL_Rect usable{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return {};
    return {usable.w, usable.h};
}

void SdlWindow::setAspect(bool aspect) {
    aspect_ = aspect;
    const Size least = pictureUnits(aspect);
    SDL_SetWindowMinimumSize(window_, least.w, least.h);
}

void SdlWindow::setScale(int scale) {
    const Size desktop = desktopSize();
    const int fits = largestFittingScale(desktop, aspect_);
    const Size size = windowSizeForScale(
        scale > 0 ? std::min(scale, fits) : chooseScale(desktop, aspect_), aspect_);
    SDL_SetWindowSize(window_, size.w, size.h);
}

}  // namespace gx
