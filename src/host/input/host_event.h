// One thing a host's input did, in terms of no window system: the window turns SDL's events into
// these, the page its browser events, and the input router takes them in. Places are picture
// pixels; times the host's steady clock in nanoseconds.
#pragma once

#include <cstdint>
#include <string>

#include "host/input/pointer_devices.h"
#include "host/keys/keys.h"
#include "host/picture/geometry.h"

namespace gx {

struct HostEvent {
    enum class Kind {
        None,
        KeyDown,     // usage, letter, mods
        KeyUp,       // usage
        Text,        // text: what was typed, UTF-8
        Motion,      // at: the mouse or a pen moved
        Button,      // button (1 left, 2 right), down, at
        Finger,      // finger, id, at
        PadAdded,    // id
        PadRemoved,  // id
        PadButton,   // id, button (PadButton's order), down
        PadAxis,     // id, axis, value (-32768..32767)
        Command,     // key: one of the host's own keys asked for by a control (the page's buttons)
        Wake,        // something for the program came from elsewhere (a room's message)
        Close,       // the window closed, a signal came, or the page asked for another run
    };

    Kind kind = Kind::None;
    int usage = 0;    // the key's HID usage
    char letter = 0;  // the letter the keyboard layout gives the key, lower case; 0 for none
    int mods = 0;     // keymod bits: what is held, and whether it is a held key's repeat
    int button = 0;
    bool down = false;
    PixelSpot at{};
    int64_t id = 0;  // the pad's or the finger's
    PointerDevices::Finger finger = PointerDevices::Finger::Down;
    PointerDevices::Axis axis = PointerDevices::Axis::LeftX;
    int value = 0;
    HostKey key = HostKey::None;
    std::string text{};
    uint64_t atNs = 0;  // when it came

    static HostEvent keyDown(int usage, char letter, int mods, uint64_t atNs) {
        return {
            .kind = Kind::KeyDown, .usage = usage, .letter = letter, .mods = mods, .atNs = atNs};
    }
    static HostEvent keyUp(int usage, uint64_t atNs) {
        return {.kind = Kind::KeyUp, .usage = usage, .atNs = atNs};
    }
    static HostEvent typed(std::string text) {
        return {.kind = Kind::Text, .text = std::move(text)};
    }
    static HostEvent motion(PixelSpot at) { return {.kind = Kind::Motion, .at = at}; }
    static HostEvent mouseButton(int button, bool down, PixelSpot at) {
        return {.kind = Kind::Button, .button = button, .down = down, .at = at};
    }
    static HostEvent touch(PointerDevices::Finger what, int64_t id, PixelSpot at, uint64_t atNs) {
        return {.kind = Kind::Finger, .at = at, .id = id, .finger = what, .atNs = atNs};
    }
    static HostEvent pad(Kind kind, int64_t id) { return {.kind = kind, .id = id}; }
    static HostEvent padButton(int64_t id, int button, bool down, uint64_t atNs) {
        return {.kind = Kind::PadButton, .button = button, .down = down, .id = id, .atNs = atNs};
    }
    static HostEvent padAxis(int64_t id, PointerDevices::Axis axis, int value) {
        return {.kind = Kind::PadAxis, .id = id, .axis = axis, .value = value};
    }
    static HostEvent command(HostKey key) { return {.kind = Kind::Command, .key = key}; }
    static HostEvent of(Kind kind) { return {.kind = kind}; }
};

}  // namespace gx
