// What each of a gamepad's buttons does, by default and as the player moves its roles.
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
        {PadButton::Guide, {PadAction::Options, 0, 0, 0, "", false, false}},
        {PadButton::LeftStick, {}},
        {PadButton::RightStick,
         {PadAction::Host, 0, 0, 0, "", false, false, HostKey::TakeUpLastGame}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(padAction(c.button), c.action) << "button " << static_cast<int>(c.button);
    // Held for a second: long enough that no single press ends a game.
    EXPECT_EQ(kHoldToConfirmNs, 1'000'000'000u);
}

// A role moved to another button swaps with the role that button had, so that no role is ever on
// two buttons and none is lost but by being set to none.
TEST(Gamepad, ARoleMovedSwapsWithTheButtonsOwn) {
    PadLayout pad;
    EXPECT_EQ(pad.assign(PadRole::LeftButton, PadButton::B), PadRole::RightButton);
    EXPECT_EQ(pad.role(PadButton::B), PadRole::LeftButton);
    EXPECT_EQ(pad.role(PadButton::A), PadRole::RightButton);
    // To a free button: its old one is free then.
    EXPECT_EQ(pad.assign(PadRole::Help, PadButton::LeftStick), PadRole::None);
    EXPECT_EQ(pad.role(PadButton::LeftShoulder), PadRole::None);
    EXPECT_EQ(padAction(pad.role(PadButton::LeftStick)).kind, PadAction::Help);
    // To none: the role has no button, the button no role.
    EXPECT_EQ(pad.assign(PadRole::Options, std::nullopt), PadRole::None);
    EXPECT_EQ(pad.button(PadRole::Options), std::nullopt);
    EXPECT_EQ(pad.role(PadButton::Guide), PadRole::None);
    // Where it is already: nothing changes.
    const PadLayout before = pad;
    EXPECT_EQ(pad.assign(PadRole::Drop, PadButton::RightShoulder), PadRole::None);
    EXPECT_EQ(pad, before);
}

TEST(Gamepad, ButtonsAreNamedAsSdlAndThePadName) {
    for (int i = 0; i < static_cast<int>(PadButton::Count); ++i) {
        const auto b = static_cast<PadButton>(i);
        EXPECT_EQ(padButtonForName(padButtonName(b)), b) << padButtonName(b);
    }
    const std::pair<const char*, std::optional<PadButton>> names[] = {
        {"LB", PadButton::LeftShoulder},
        {"rb", PadButton::RightShoulder},
        {"RS", PadButton::RightStick},
        {"DpUp", PadButton::DpadUp},
        {"select", PadButton::Back},
        {"lt", std::nullopt},
        {"", std::nullopt},
        {"a ", std::nullopt},
    };
    for (const auto& [name, button] : names) EXPECT_EQ(padButtonForName(name), button) << name;
    // Every role starts on its own button.
    const PadLayout pad;
    for (const PadRoleInfo& r : padRoles()) EXPECT_EQ(pad.button(r.role), r.byDefault) << r.setting;
}

}  // namespace
}  // namespace gx
