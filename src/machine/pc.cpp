#include "machine/pc.h"

#include <utility>

namespace gx {

Pc::Pc(Files f, const PcSettings& settings)
    : files(std::move(f)),
      virtualClock(settings.clockStartMs),
      machine_{screen,
               keyboard,
               mouse,
               gateway,
               fm,
               settings.virtualClock ? static_cast<Clock&>(virtualClock) : systemClock,
               files,
               link_,
               *settings.console} {
    mouse.setPresent(settings.mousePresent);
}

}  // namespace gx
