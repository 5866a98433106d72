#include "host/input/pad_buttons.h"

namespace gx {

PadAction padAction(PadButton b) {
    PadAction a;
    auto key = [&a](std::string text, bool held, bool nudge) {
        a.kind = PadAction::Key;
        a.key = std::move(text);
        a.held = held;
        a.nudge = nudge;
    };
    auto step = [&a](int dx, int dy) {
        a.kind = PadAction::Step;
        a.dx = dx * kSquareStep;
        a.dy = dy * kSquareStep;
    };
    switch (b) {
        case PadButton::A:
            a.kind = PadAction::MouseButton;
            a.button = 1;
            break;
        case PadButton::B:
            a.kind = PadAction::MouseButton;
            a.button = 2;
            break;
        case PadButton::Y:
            key("y", false, false);
            break;
        case PadButton::X:
            a.kind = PadAction::CastleNo;
            a.key = "n";
            break;
        case PadButton::RightShoulder:
            key("e", false, true);
            break;
        case PadButton::Start:
            key("n", true, true);
            break;
        case PadButton::Back:
            key("\x1b", true, true);
            break;
        case PadButton::LeftShoulder:
            a.kind = PadAction::Help;
            break;
        case PadButton::RightStick:
            a.kind = PadAction::Host;
            a.host = HostKey::TakeUpLastGame;
            break;
        case PadButton::DpadUp:
            step(0, -1);
            break;
        case PadButton::DpadDown:
            step(0, 1);
            break;
        case PadButton::DpadLeft:
            step(-1, 0);
            break;
        case PadButton::DpadRight:
            step(1, 0);
            break;
        default:
            break;
    }
    return a;
}

}  // namespace gx
