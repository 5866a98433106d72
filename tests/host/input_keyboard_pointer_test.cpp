// The rules of the other pointers: the stick's response, the held directions' steps, the keys of
// the keyboard pointer, the gamepad's buttons and the touch gestures.
#include <gtest/gtest.h>

#include <cmath>

#include "host/input/keyboard_pointer.h"
#include "host/input/pad_buttons.h"
#include "host/input/steps.h"
#include "host/input/stick.h"
#include "host/input/touch.h"

namespace gx {
namespace {

double speed(Velocity v) {
    return std::hypot(v.x, v.y);
}

TEST(Stick, RestsInTheDeadZoneThenRisesFromSlowToFast) {
    struct Case {
        int x, y;
        double least, most;  // pixels a second
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {kStickDeadZone, 0, 0, 0},
        {0, -kStickDeadZone, 0, 0},
        {3000, 3000, 0, 0},                            // 4243 from the centre: at rest
        {kStickDeadZone + 300, 0, kStickSlowest, 13},  // just out: a pixel at a time
        {18000, 0, 60, 160},
        {kStickFull, 0, kStickFastest, kStickFastest},
        {32767, 0, kStickFastest, kStickFastest},
        {-32768, 0, kStickFastest, kStickFastest},
        {32767, 32767, kStickFastest, kStickFastest},  // a corner is no faster than an edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stick at " << c.x << ", " << c.y);
        const double s = speed(stickVelocity(c.x, c.y));
        EXPECT_GE(s, c.least - 1e-9);
        EXPECT_LE(s, c.most + 1e-9);
    }
    // Faster the further out, all the way.
    double last = 0;
    for (int x = 0; x <= 32767; x += 500) {
        const double s = speed(stickVelocity(x, 0));
        EXPECT_GE(s, last) << x;
        last = s;
    }
    // At its edge the stick crosses the 160-pixel board in well under a second.
    EXPECT_LT(160 / kStickFastest, 0.5);
}

TEST(Stick, MovesThePointerTheWayItLeans) {
    const Velocity right = stickVelocity(20000, 0), up = stickVelocity(0, -20000);
    EXPECT_GT(right.x, 0);
    EXPECT_EQ(right.y, 0);
    EXPECT_EQ(up.x, 0);
    EXPECT_LT(up.y, 0);  // SDL's y grows downwards, as the picture's rows do
    const Velocity diagonal = stickVelocity(-15000, 15000);
    EXPECT_NEAR(diagonal.x, -diagonal.y, 1e-9);
    EXPECT_LT(diagonal.x, 0);
}

TEST(HeldDirection, StepsAtThePressThenAfterAPauseSteadily) {
    const StepTiming t{400, 150};
    struct Case {
        uint64_t held;
        int64_t steps;
    };
    const Case cases[] = {{0, 1}, {399, 1}, {400, 2}, {549, 2}, {550, 3}, {400 + 150 * 10, 12}};
    for (const Case& c : cases) EXPECT_EQ(stepsMade(c.held, t), c.steps) << "held " << c.held;
    // Each step is due exactly where the count goes up.
    for (int64_t made = 1; made < 20; ++made) {
        const uint64_t due = nextStepDue(made, t);
        EXPECT_EQ(stepsMade(due, t), made + 1) << made;
        EXPECT_EQ(stepsMade(due - 1, t), made) << made;
    }
}

TEST(KeyboardPointer, ArrowsAndTheKeypadMoveSpaceAndEnterAreTheButtons) {
    constexpr int kLetterA = 4, kKeypad5 = hid::kKeypad1 + 4;
    const int s = kSquareStep;
    struct Case {
        int usage;
        bool shift;
        PointerKey key;
    };
    const Case cases[] = {
        {hid::kUp, false, {PointerKey::Move, 0, -s, false, 0}},
        {hid::kDown, false, {PointerKey::Move, 0, s, false, 0}},
        {hid::kLeft, false, {PointerKey::Move, -s, 0, false, 0}},
        {hid::kRight, false, {PointerKey::Move, s, 0, false, 0}},
        {hid::kRight, true, {PointerKey::Move, 1, 0, true, 0}},
        {hid::kUp, true, {PointerKey::Move, 0, -1, true, 0}},
        {hid::kKeypad1 + 7, false, {PointerKey::Move, 0, -s, false, 0}},   // 8
        {hid::kKeypad1 + 1, false, {PointerKey::Move, 0, s, false, 0}},    // 2
        {hid::kKeypad1 + 3, false, {PointerKey::Move, -s, 0, false, 0}},   // 4
        {hid::kKeypad1 + 5, false, {PointerKey::Move, s, 0, false, 0}},    // 6
        {hid::kKeypad1, false, {PointerKey::Move, -s, s, false, 0}},       // 1
        {hid::kKeypad9, true, {PointerKey::Move, 1, -1, true, 0}},         // 9
        {hid::kKeypad1 + 6, false, {PointerKey::Move, -s, -s, false, 0}},  // 7
        {hid::kKeypad1 + 2, false, {PointerKey::Move, s, s, false, 0}},    // 3
        {hid::kSpace, false, {PointerKey::Button, 0, 0, false, 1}},
        {hid::kReturn, false, {PointerKey::Button, 0, 0, false, 2}},
        {hid::kKeypadEnter, false, {PointerKey::Button, 0, 0, false, 2}},
        // Everything else is the program's, the keypad's 5 (pick up) too.
        {kKeypad5, false, {}},
        {hid::kKeypad0, false, {}},
        {kLetterA, false, {}},
        {hid::kEscape, false, {}},
        {hid::kF2, false, {}},
        {hid::kHome, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyboardPointerKey(c.usage, c.shift), c.key)
            << "usage " << c.usage << (c.shift ? " with Shift" : "");
}

TEST(KeyboardPointer, TheTitleSaysWhetherItIsOn) {
    EXPECT_EQ(windowTitle(false), "Gambolix");
    EXPECT_EQ(windowTitle(true), "Gambolix - keyboard pointer on (F2)");
}

TEST(Gamepad, ButtonsAreTheMouseTheStepsAndTheGamesKeys) {
    const int s = kSquareStep;
    struct Case {
        PadButton button;
        PadAction action;
    };
    const Case cases[] = {
        {PadButton::A, {PadAction::MouseButton, 1, 0, 0, "", false, false}},
        {PadButton::B, {PadAction::MouseButton, 2, 0, 0, "", false, false}},
        {PadButton::Y, {PadAction::Key, 0, 0, 0, "y", false, false}},
        {PadButton::X, {PadAction::CastleNo, 0, 0, 0, "n", false, false}},
        {PadButton::RightShoulder, {PadAction::Key, 0, 0, 0, "e", false, true}},
        // Held for a second, so that no single press ends a game.
        {PadButton::Start, {PadAction::Key, 0, 0, 0, "n", true, true}},
        {PadButton::Back, {PadAction::Key, 0, 0, 0, "\x1b", true, true}},
        {PadButton::LeftShoulder, {PadAction::Help, 0, 0, 0, "", false, false}},
        {PadButton::DpadUp, {PadAction::Step, 0, 0, -s, "", false, false}},
        {PadButton::DpadDown, {PadAction::Step, 0, 0, s, "", false, false}},
        {PadButton::DpadLeft, {PadAction::Step, 0, -s, 0, "", false, false}},
        {PadButton::DpadRight, {PadAction::Step, 0, s, 0, "", false, false}},
        {PadButton::Guide, {}},
        {PadButton::LeftStick, {}},
        {PadButton::RightStick, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(padAction(c.button), c.action) << "button " << static_cast<int>(c.button);
}

using Act = TouchGesture::Act;

Act moveTo(int x, int y) {
    return {Act::Move, {x, y}, 0};
}
Act holding(int mask) {
    return {Act::Buttons, {}, mask};
}

TEST(Touch, TapLongPressAndDrag) {
    constexpr uint64_t ms = 1'000'000;
    const uint64_t t0 = 5'000 * ms;
    {
        SCOPED_TRACE("a tap: the left button pressed and let go where the finger was");
        TouchGesture g;
        EXPECT_EQ(g.down(t0, {200, 90}), std::vector<Act>{moveTo(200, 90)});
        EXPECT_EQ(g.motion(t0 + 50 * ms, {202, 87}), std::vector<Act>{moveTo(202, 87)});
        EXPECT_TRUE(g.tick(t0 + 100 * ms).empty());
        EXPECT_EQ(g.up(t0 + 150 * ms), (std::vector<Act>{holding(1), holding(0)}));
        EXPECT_FALSE(g.active());
        EXPECT_EQ(g.dueNs(), 0u);
    }
    {
        SCOPED_TRACE("held still: the right button from half a second until it is lifted");
        TouchGesture g;
        g.down(t0, {150, 60});
        EXPECT_EQ(g.dueNs(), t0 + kLongPressNs);
        EXPECT_TRUE(g.tick(t0 + kLongPressNs - 1).empty());
        EXPECT_EQ(g.tick(t0 + kLongPressNs), std::vector<Act>{holding(2)});
        EXPECT_TRUE(g.tick(t0 + 2 * kLongPressNs).empty());
        EXPECT_EQ(g.dueNs(), 0u);
        EXPECT_EQ(g.up(t0 + 900 * ms), std::vector<Act>{holding(0)});
    }
    {
        SCOPED_TRACE("lifted after the long press was due but before it was looked at");
        TouchGesture g;
        g.down(t0, {150, 60});
        EXPECT_EQ(g.up(t0 + 700 * ms), (std::vector<Act>{holding(2), holding(0)}));
    }
    {
        SCOPED_TRACE("a finger that travels only moves the pointer");
        TouchGesture g;
        g.down(t0, {100, 100});
        EXPECT_EQ(g.motion(t0 + 30 * ms, {100 + kTouchSlop + 1, 100}),
                  std::vector<Act>{moveTo(100 + kTouchSlop + 1, 100)});
        EXPECT_EQ(g.dueNs(), 0u);
        EXPECT_TRUE(g.tick(t0 + 2 * kLongPressNs).empty());
        EXPECT_EQ(g.motion(t0 + 60 * ms, {100, 100}), std::vector<Act>{moveTo(100, 100)});
        EXPECT_TRUE(g.up(t0 + 2 * kLongPressNs).empty());
    }
    {
        SCOPED_TRACE("nothing without a finger down");
        TouchGesture g;
        EXPECT_TRUE(g.motion(t0, {1, 1}).empty());
        EXPECT_TRUE(g.up(t0).empty());
        EXPECT_TRUE(g.tick(t0 + kLongPressNs).empty());
    }
}

}  // namespace
}  // namespace gx
