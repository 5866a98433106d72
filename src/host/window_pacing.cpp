// The window host's pacing: frames on the display's refresh beat, and sleeps that an event ends.
#include <SDL.h>
#include <poll.h>

#include "host/window_impl.h"
#include "host/x11_workaround.h"

namespace gx {
namespace {

// With a gamepad plugged in, SDL's own wait looks at it every millisecond, which costs a tenth
// of a core; the window looks at it every few milliseconds instead, and still wakes at once for
// the window system's events.
constexpr uint64_t kPadLookNs = 8'000'000;

}  // namespace

void WindowHost::Impl::findDisplayConnection() {
    displayFd = x11ConnectionFd(window);
}

void WindowHost::Impl::readRefreshRate() {
    SDL_DisplayMode mode{};
    int hz = 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = kFallbackRefreshHz;
    framePeriodNs = 1'000'000'000ULL / static_cast<uint64_t>(hz);
}

// Frames follow a steady beat at the display's refresh rate; after a pause the beat starts
// again from now, and a frame shown ahead of its beat (the fatal report's first) moves it on.
void WindowHost::Impl::takeBeat() {
    const uint64_t now = nowNs();
    if (now >= nextFrameNs && now - nextFrameNs < framePeriodNs)
        nextFrameNs += framePeriodNs;
    else
        nextFrameNs = now + framePeriodNs;
}

// Sleeps until an event arrives or `ns` have passed. Returns whether an event is waiting.
bool WindowHost::Impl::sleepForEvent(uint64_t ns) {
    const uint64_t until = nowNs() + ns;
    if (!pads.empty()) {
        for (;;) {
            SDL_PumpEvents();  // the gamepads looked at, too
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
            const uint64_t now = nowNs();
            if (now >= until) return false;
            const int ms = waitMs(std::min(until - now, kPadLookNs));
            pollfd p{displayFd, POLLIN, 0};
            if (displayFd < 0 || ::poll(&p, 1, ms) < 0) SDL_Delay(static_cast<Uint32>(ms));
        }
    }
    if (SDL_WaitEventTimeout(nullptr, waitMs(ns)) == 1) return true;
    // Timed out; should the wait itself have failed, still never spin.
    const uint64_t now = nowNs();
    if (now < until) SDL_Delay(static_cast<Uint32>(waitMs(until - now)));
    return false;
}

}  // namespace gx
