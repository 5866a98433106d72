// The window host's start: SDL set up for a desktop's display, the window opened at its scale,
// its way of presenting chosen, the audio device opened; and everything closed again.
#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "host/help_overlay.h"
#include "host/test_pad.h"
#include "host/window_impl.h"
#include "host/x11_workaround.h"

namespace gx {
namespace {

// The display a window is asked of, for messages.
std::string displayName() {
    if (const char* d = std::getenv("DISPLAY")) return std::string("display ") + d;
    if (const char* w = std::getenv("WAYLAND_DISPLAY")) return std::string("Wayland display ") + w;
    return "the display";
}

}  // namespace

WindowHost::Impl::Impl(const WindowSettings& s, Screen& sc, Keyboard& kb, MouseDriver& m,
                       FmPorts& f)
    : settings(s),
      screen(sc),
      keyboard(kb),
      mouse(m),
      fm(f),
      latency(s.latencyLog),
      picture(static_cast<size_t>(Screen::kWidth) * Screen::kHeight),
      frame(picture.size()) {
    auto fail = [this](const std::string& what) {
        std::string message = what + ": " + SDL_GetError();
        release();
        throw std::runtime_error(message);
    };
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("cannot open a window on " + displayName());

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
    window = SDL_CreateWindow("Gambolix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                              size.h, flags);
    if (!window) fail("cannot open a window on " + displayName());
    const Size least = pictureUnits(settings.aspect);
    SDL_SetWindowMinimumSize(window, least.w, least.h);

    // The window's own pixels, not SDL's stand-in for them drawn through the GPU (or, without
    // one, through a software GL) as a whole at each frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface = SDL_GetWindowSurface(window);
    if (surface && surface->format->BytesPerPixel == 4) {
        surfaceLost = false;
    } else {
        surface = nullptr;
        // No vsync: presenting would then block, and the waiting belongs in the event wait,
        // where input can end it. Frames are paced with the display's refresh rate instead.
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) fail("cannot draw into the window");
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    Screen::kWidth, Screen::kHeight);
        if (!texture) fail("cannot draw into the window");
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    }

    // The driver draws its own pointer into the picture.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    readRefreshRate();
    latency.frameRate(framePeriodNs);

    // Gamepads, those plugged in already and those to come, each announced by an event. Without
    // the interface the game plays on without them.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) testPad = TestPad::fromEnvironment();
    findDisplayConnection();
    // The help shows by itself once, at the first start.
    helpOpen = helpDueOnce(helpSeenFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));

    if (!settings.mute) openAudio();

    startNs = nowNs();
    nextFrameNs = startNs;
    present();
}

WindowHost::Impl::~Impl() {
    release();
}

void WindowHost::Impl::release() {
    testPad.reset();
    releasePads();
    closeAudio();
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
}

}  // namespace gx
