// The window itself: SDL's video started for a desktop's display, the window opened at its
// scale (or the size and place it was left at), its title and full screen; SDL closed again when
// it goes. Its size is the one the window system gives it, which SDL's own idea of it can miss
// (full screen without a window manager); its place is its frame's, the window manager's title
// bar and borders included, which is where a window is asked to open.
#pragma once

#include <SDL.h>

#include <string>

#include "host/options/options.h"
#include "host/picture/geometry.h"

namespace gx {

class SdlWindow {
  public:
    // Throws std::runtime_error with a one-line message when no window can be opened.
    explicit SdlWindow(const WindowSettings& settings);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* get() const { return window_; }
    // The window's size in window units, as events report points.
    Size size() const { return size_; }
    // Its drawable's size in pixels: the window units on most desktops, more on one that scales.
    Size pixelSize() const { return pixels_; }
    // Takes the size from the window system again, after the window may have changed; whether it
    // differs from what it was.
    bool refreshSize();
    // The picture pixel shown at a window point, through the letterbox's bars.
    PixelSpot spotAt(int x, int y) const;
    // Where the window's frame is on the desktop, in window units: the place the window is
    // asked to open at. Before the window manager has framed the window (and just after full
    // screen) its decorations are not known yet, and this is the inside's place.
    PixelSpot place() const;
    bool fullscreen() const;
    // Full screen on or off; leaving it, the window takes its size from before again.
    void toggleFullscreen();
    void setTitle(const std::string& title);
    // The display's refresh period (60 Hz when the display does not say).
    uint64_t refreshPeriodNs() const;
    // The descriptor of the window's X connection, to wait on; -1 for a window that is not X11.
    int connectionFd() const;

    // ---- what the options screen changes ----
    // The usable size of the desktop the window is on (0x0 when the display does not say).
    Size desktopSize() const;
    // The picture stretched to 4:3 or square: the points' mapping and the window's least size.
    void setAspect(bool aspect);
    // The window made `scale` times the picture (0: the largest that fits comfortably), cut to
    // what fits the desktop; in full screen, the size it returns to.
    void setScale(int scale);

    static constexpr int kFallbackRefreshHz = 60;

  private:
    bool aspect_;
    SDL_Window* window_ = nullptr;
    Size size_, pixels_;
    Size windowed_;  // the size out of full screen
};

// Steady time in nanoseconds, as every part of the window counts it.
uint64_t nowNs();
// Whole milliseconds to wait for `ns`, rounded up so that a wait never ends early and spins.
int waitMs(uint64_t ns);

}  // namespace gx
