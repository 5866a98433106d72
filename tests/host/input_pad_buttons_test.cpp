// What each of a gamepad's buttons does.
#include <gtest/gtest.h>

#include "host/input/pad_buttons.h"

namespace gx {
namespace {

TEST(Gamepad, ButtonsAreTheMouseTheStepsAndTheGamesKeys) {
    constexpr int s = 20;  // a square of the board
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
        {PadButton::RightStick,
         {PadAction::Host, 0, 0, 0, "", false, false, HostKey::TakeUpLastGame}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(padAction(c.button), c.action) << "button " << static_cast<int>(c.button);
    // Held for a second: long enough that no single press ends a game.
    EXPECT_EQ(kHoldToConfirmNs, 1'000'000'000u);
}

}  // namespace
}  // namespace gx
