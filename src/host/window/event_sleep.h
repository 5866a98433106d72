// Sleeping until the window has an event. SDL's own wait, but with a gamepad plugged in SDL
// looks at it every millisecond, which costs a tenth of a core: the window then waits on its X
// connection and looks at the pads every few milliseconds instead, still waking at once for the
// window system's events.
//
// Touches: SDL's event queue (pumped), the X connection (waited on).
#pragma once

#include <cstdint>

#include "host/window/sdl_window.h"

namespace gx {

class EventSleep {
  public:
    explicit EventSleep(const SdlWindow& window) : displayFd_(window.connectionFd()) {}
    // Sleeps until an event arrives or `ns` have passed; returns whether an event is waiting.
    bool sleep(uint64_t ns, bool padsOpen);

  private:
    int displayFd_;  // the X server's connection, to wait on beside the pads
};

}  // namespace gx
