// A whole PC: every device the program uses, built and wired together once, and the Machine that
// hands them to the program. The host that feeds and presents it is attached afterwards, since
// the host in turn is built on the devices; until then polls go nowhere.
#pragma once

#include <cstdint>
#include <iostream>
#include <ostream>

#include "machine/clock.h"
#include "machine/files.h"
#include "machine/fm_ports.h"
#include "machine/gateway.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/mouse_driver.h"
#include "machine/pacer.h"
#include "machine/screen.h"

namespace gx {

struct PcSettings {
    bool mousePresent = true;
    // The clock the program reads: the virtual one (headless runs, tests) or the host's.
    bool virtualClock = true;
    int64_t clockStartMs = 12 * 3600 * 1000;
    std::ostream* console = &std::cout;  // the text screen before the display switch
};

class Pc {
  public:
    // The files are read from `files`' folder.
    explicit Pc(Files files = Files(), const PcSettings& settings = {});
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    // The host whose poll() and animationFrame() the program's waits run.
    void attach(Pacer& host) { link_.host = &host; }
    Machine& machine() { return machine_; }

    // Every device back to its state at power-on, in place, so that whoever holds a reference
    // to one (a window, a host) holds it still: the screen in the text mode and black, the
    // keyboard empty, the mouse driver and the gateway as before start-up, the FM chip's queued
    // writes dropped and its channels keyed off. The clocks, the files and the host stay.
    void reset();
    // While quiet, what the program prints on the text console goes nowhere (a replay).
    void quietConsole(bool quiet);

    // What the program can find on the PC besides the clock and the files: the screen, the keys
    // waiting, the mouse driver and the gateway. A copy, kept apart from the devices.
    struct State {
        Screen::State screen;
        Keyboard::State keyboard;
        MouseDriver::State mouse;
        Gateway::State gateway;
    };
    State save() const;
    // The devices back to a saved state, in place, like reset(); the FM chip as reset() leaves
    // it, since what the program reads of it (its status) never changes and what it was playing
    // must stop. The clocks, the files and the host stay.
    void restore(const State& s);

    Screen screen;
    Keyboard keyboard;
    MouseDriver mouse;
    Gateway gateway{mouse};
    FmPorts fm;
    Files files;
    VirtualClock virtualClock;
    SystemClock systemClock;

  private:
    // Passes the program's polls on to the attached host.
    struct HostLink : Pacer {
        Pacer* host = nullptr;
        void poll() override {
            if (host) host->poll();
        }
        void animationFrame() override {
            if (host) host->animationFrame();
        }
        void passBegins() override {
            if (host) host->passBegins();
        }
    };
    HostLink link_;
    std::ostream console_;  // the settings' console, which a replay can quieten
    std::streambuf* consoleBuffer_;
    Machine machine_;
};

}  // namespace gx
