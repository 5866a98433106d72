// What each of a gamepad's buttons does, as a person with a mouse and keys would do it. A pure
// rule, checked without a display.
#pragma once

#include <string>

#include "host/input/steps.h"
#include "host/shared/keys.h"

namespace gx {

// A game controller's buttons, in the order of SDL's game-controller interface.
enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

// What a gamepad button does. A and B are the mouse's buttons, for as long as they are held; the
// d-pad steps the pointer; Y answers the castling question yes. X answers it no: its key "n" is
// also the new game's, so it is given at once only while no pointer move has followed the last
// press of the right button (the only time a question can be waiting; otherwise the program
// throws the key away), and otherwise only once held, as Start's is. RB drops without judging;
// Start held is a new game, Back held leaves; LB shows the help; the right stick pressed (RS) is
// the key that takes up the last game while a start offers it. The keys of RB, Start and Back
// come after a nudge of the pointer, as a person moves the mouse a little before a key command:
// the program takes no key after a click or another key until the pointer has moved.
struct PadAction {
    enum Kind { None, MouseButton, Step, Key, CastleNo, Help, Host } kind = None;
    int button = 0;                // MouseButton: 1 left, 2 right
    int dx = 0, dy = 0;            // Step
    std::string key;               // Key: the key's text
    bool held = false;             // Key: given only once held for kHoldToConfirmNs
    bool nudge = false;            // Key: the pointer nudged first
    HostKey host = HostKey::None;  // Host: one of the host's own keys, at the press
    bool operator==(const PadAction&) const = default;
};
PadAction padAction(PadButton b);

}  // namespace gx
