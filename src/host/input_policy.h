// The rules by which a gamepad, the keyboard pointer and a touch screen work the mouse driver and
// the keyboard as a person with a mouse would, kept apart from SDL so that they can be checked
// without a display. Distances are picture pixels, times nanoseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/window_policy.h"

namespace gx {

// ---- The stick ----------------------------------------------------------------------------

// A stick's deflection, each axis -32768..32767 as SDL reports it, as the pointer's velocity in
// pixels a second. Nothing within the dead zone at the centre (a stick at rest is rarely at 0);
// past it the speed grows with the square of the deflection, from kStickSlowest, slow enough to
// put the pointer on a pixel, to kStickFastest at the edge, which crosses the 160-pixel board in
// under half a second. The direction is the stick's own.
inline constexpr int kStickDeadZone = 5000;
inline constexpr int kStickFull = 31000;  // from here on the stick counts as at its edge
inline constexpr double kStickSlowest = 12;
inline constexpr double kStickFastest = 400;

struct Velocity {
    double x = 0, y = 0;
};
Velocity stickVelocity(int x, int y);

// ---- Direction keys and the d-pad ---------------------------------------------------------

// A held direction moves in steps: one at the press, then, after a pause, one every interval.
struct StepTiming {
    uint64_t delayNs = 0;
    uint64_t intervalNs = 0;
};
// A square of the board, the step of the d-pad and of the arrows; Shift with an arrow steps
// one pixel.
inline constexpr int kSquareStep = 20;
inline constexpr StepTiming kSquareRepeat{400'000'000, 150'000'000};
inline constexpr StepTiming kPixelRepeat{400'000'000, 30'000'000};

// The steps a direction held for `heldNs` has made in all, the first at the press.
int64_t stepsMade(uint64_t heldNs, StepTiming t);
// When, counted from the press, the step after `made` steps is due.
uint64_t nextStepDue(int64_t made, StepTiming t);

// ---- Buttons held to confirm --------------------------------------------------------------

// A new game and leaving are given only once their button has been held this long, so that no
// single accidental press ends a game.
inline constexpr uint64_t kHoldToConfirmNs = 1'000'000'000;

// ---- The keyboard pointer -----------------------------------------------------------------

// What a key does while the keyboard pointer is on: the arrows and the keypad's digits around 5
// move the pointer (a square, with Shift a pixel; the keypad's corners diagonally), Space holds
// the left button and Enter the right one. Every other key goes to the program as before.
struct PointerKey {
    enum Kind { None, Move, Button } kind = None;
    int dx = 0, dy = 0;  // Move: the step
    bool fine = false;   // Move: a pixel at a time
    int button = 0;      // Button: 1 left, 2 right
    bool operator==(const PointerKey&) const = default;
};
PointerKey keyboardPointerKey(int usage, bool shift);

// The window's title, which says whether the keyboard pointer is on and which key ends it.
std::string windowTitle(bool keyboardPointer);

// ---- The gamepad --------------------------------------------------------------------------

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
// Start held is a new game, Back held leaves; LB shows the help. The keys of RB, Start and Back
// come after a nudge of the pointer, as a person moves the mouse a little before a key command:
// the program takes no key after a click or another key until the pointer has moved.
struct PadAction {
    enum Kind { None, MouseButton, Step, Key, CastleNo, Help } kind = None;
    int button = 0;      // MouseButton: 1 left, 2 right
    int dx = 0, dy = 0;  // Step
    std::string key;     // Key: the key's text
    bool held = false;   // Key: given only once held for kHoldToConfirmNs
    bool nudge = false;  // Key: the pointer nudged first
    bool operator==(const PadAction&) const = default;
};
PadAction padAction(PadButton b);

// ---- Touch --------------------------------------------------------------------------------

// One finger on a touch screen: the pointer follows it; lifted again soon, without having
// travelled, it was a tap: the left button pressed and let go there; held still for
// kLongPressNs it holds the right button until it is lifted. A finger that travels more than
// kTouchSlop pixels only moves the pointer.
inline constexpr uint64_t kLongPressNs = 500'000'000;
inline constexpr int kTouchSlop = 4;

class TouchGesture {
  public:
    struct Act {
        enum Kind { Move, Buttons } kind = Move;
        PixelSpot at;  // Move
        int mask = 0;  // Buttons: the buttons the touch now holds
        bool operator==(const Act&) const = default;
    };

    std::vector<Act> down(uint64_t ns, PixelSpot at);
    std::vector<Act> motion(uint64_t ns, PixelSpot at);
    std::vector<Act> up(uint64_t ns);
    // The long press, once it is due.
    std::vector<Act> tick(uint64_t ns);
    // When tick next has something to do; 0 when nothing waits.
    uint64_t dueNs() const;
    bool active() const { return down_; }

  private:
    bool down_ = false;
    bool travelled_ = false;
    bool pressed_ = false;  // the long press holds the right button
    uint64_t downNs_ = 0;
    PixelSpot start_;
};

}  // namespace gx
