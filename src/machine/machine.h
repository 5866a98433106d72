// What the PC gave the program: the screen, the keyboard, the mouse driver behind its interrupt
// gateway, the FM chip's ports, the clock, the files and the text console. The game reaches the
// machine only through this.
#pragma once

#include <ostream>
#include <string>

#include "machine/clock.h"
#include "machine/files.h"
#include "machine/fm_ports.h"
#include "machine/gateway.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/pacer.h"
#include "machine/screen.h"

namespace gx {

struct Machine {
    Screen& screen;
    Keyboard& keyboard;
    MouseDriver& mouse;
    Gateway& gateway;
    FmPorts& fm;
    Clock& clock;
    Files& files;
    Pacer& pacer;
    std::ostream& console;  // the text screen before the display switch

    // Reads one key without waiting: "" when none is waiting. Every read is a poll of the host.
    std::string readKey() {
        pacer.poll();
        return keyboard.pop();
    }
};

}  // namespace gx
