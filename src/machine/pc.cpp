/*
 * Builds the devices, hands references to them to one Machine, and resets, saves and restores them
 * as a group. The devices are changed in place and never replaced, so those references stay good.
 */
#include "machine/pc.h"

#include <utility>

namespace gx {

Pc::Pc(Files f, const PcSettings& settings)
    : files(std::move(f)),
      virtualClock(settings.clockStartMs),
      console_(settings.console->rdbuf()),
      consoleBuffer_(settings.console->rdbuf()),
      machine_{screen,  keyboard,
               mouse,   gateway,
               fm,      settings.virtualClock ? static_cast<Clock&>(virtualClock) : systemClock,
               files,   link_,
               console_} {
    mouse.setPresent(settings.mousePresent);
}

void Pc::reset() {
    screen.powerOn();
    keyboard.clear();
    mouse.powerOn();
    gateway.reset();
    fm.reset();
}

Pc::State Pc::save() const {
    return {screen.save(), keyboard.save(), mouse.save(), gateway.save()};
}

void Pc::restore(const State& s) {
    screen.restore(s.screen);
    keyboard.restore(s.keyboard);
    mouse.restore(s.mouse);
    gateway.restore(s.gateway);
    fm.reset();
}

void Pc::quietConsole(bool quiet) {
    console_.flush();
    // Without a buffer the stream stays in its bad state and drops what is printed; with the
    // buffer back, that state is cleared.
    console_.rdbuf(quiet ? nullptr : consoleBuffer_);
    console_.clear();
}

}  // namespace gx
