#include "host/window/event_sleep.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>

namespace gx {
namespace {

constexpr uint64_t kPadLookNs = 8'000'000;

}  // namespace

bool EventSleep::sleep(uint64_t ns, bool padsOpen) {
    const uint64_t until = nowNs() + ns;
    if (padsOpen) {
        for (;;) {
            SDL_PumpEvents();  // the gamepads looked at, too
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
            const uint64_t now = nowNs();
            if (now >= until) return false;
            const int ms = waitMs(std::min(until - now, kPadLookNs));
            pollfd p{displayFd_, POLLIN, 0};
            if (displayFd_ < 0 || ::poll(&p, 1, ms) < 0) SDL_Delay(static_cast<Uint32>(ms));
        }
    }
    if (SDL_WaitEventTimeout(nullptr, waitMs(ns)) == 1) return true;
    // Timed out; should the wait itself have failed, still never spin.
    const uint64_t now = nowNs();
    if (now < until) SDL_Delay(static_cast<Uint32>(waitMs(until - now)));
    return false;
}

}  // namespace gx
