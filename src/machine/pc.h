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
    };
    HostLink link_;
    Machine machine_;
};

}  // namespace gx
