// What each of a gamepad's buttons does, as a person with a mouse and keys would do it. A pure
// rule, checked without a display.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/steps.h"
#include "host/keys/keys.h"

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

// What a gamepad's button is for. By default: A and B are the mouse's buttons, for as long as they
// are held; the d-pad steps the pointer; Y answers the castling question yes. X answers it no: its
// key "n" is also the new game's, so it is given at once only while no pointer move has followed
// the last press of the right button (the only time a question can be waiting; otherwise the
// program throws the key away), and otherwise only once held, as Start's is. RB drops without
// judging; Start held is a new game, Back held leaves; LB shows the help, Guide the options
// screen; the right stick pressed (RS) takes up the last game while a start offers it. The player
// may give each role another button (or none) in the settings or the options screen.
enum class PadRole {
    None,
    LeftButton,
    RightButton,
    Drop,
    CastleYes,
    CastleNo,
    NewGame,
    Leave,
    Help,
    Options,
    TakeUpLastGame,
    Up,
    Down,
    Left,
    Right,
};

// The roles a player may move, in the order the settings and the options screen list them.
struct PadRoleInfo {
    PadRole role;
    const char* setting;  // its line in the settings file: "pad-left-button"
    const char* label;    // as the options screen names it: "Left button"
    PadButton byDefault;
};
const std::vector<PadRoleInfo>& padRoles();
const PadRoleInfo* padRoleFor(PadRole role);
const PadRoleInfo* padRoleForSetting(std::string_view setting);

// A button by the name SDL's mappings give it (a, b, x, y, back, guide, start, leftstick,
// rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright) or the short ones on a
// pad (lb, rb, ls, rs), in any case; nothing for a name that is none.
std::optional<PadButton> padButtonForName(std::string_view name);
// The name the settings file writes: SDL's.
const char* padButtonName(PadButton b);
// The name on the pad, as the help and the options screen show it: "A", "LB", "Start".
const char* padButtonLabel(PadButton b);

// Which role each button has.
class PadLayout {
  public:
    PadLayout();  // every role on its button by default

    PadRole role(PadButton b) const { return roles_[static_cast<size_t>(b)]; }
    // The button that has a role; nothing when none does.
    std::optional<PadButton> button(PadRole r) const;
    // Gives role `r` to button `b` (none: to no button): what `b` did goes to the button `r` was
    // on, so that no role is on two buttons. The role that moved, if any (None otherwise).
    PadRole assign(PadRole r, std::optional<PadButton> b);

    bool operator==(const PadLayout&) const = default;

  private:
    std::array<PadRole, static_cast<size_t>(PadButton::Count)> roles_{};
};

// What a button does, as a person with a mouse and keys would do it. The keys of RB, Start and
// Back come after a nudge of the pointer, as a person moves the mouse a little before a key
// command: the program takes no key after a click or another key until the pointer has moved.
struct PadAction {
    enum Kind { None, MouseButton, Step, Key, CastleNo, Help, Options, Host } kind = None;
    int button = 0;                // MouseButton: 1 left, 2 right
    int dx = 0, dy = 0;            // Step
    std::string key;               // Key: the key's text
    bool held = false;             // Key: given only once held for kHoldToConfirmNs
    bool nudge = false;            // Key: the pointer nudged first
    HostKey host = HostKey::None;  // Host: one of the host's own keys, at the press
    bool operator==(const PadAction&) const = default;
};
PadAction padAction(PadRole r);
// A button's action in the default layout.
PadAction padAction(PadButton b);

}  // namespace gx
