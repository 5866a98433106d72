// The pointers besides the mouse as the window and the page both feed them: what a pad's buttons,
// the keyboard pointer and a finger give the driver and the keyboard, poll by poll, and how the
// help takes a press for itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input/pointer_devices.h"
#include "host/keys/keys.h"
#include "machine/mouse_driver.h"

namespace gx {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr int kPad = 3;

class PointerDevicesTest : public ::testing::Test {
  protected:
    PointerDevicesTest() {
        queue.setKeyOut([this](std::string key) { keys.push_back(std::move(key)); });
        devices.setHelp([this] { return help; }, [this](bool open) { help = open; });
        devices.setKeyboardPointerHeard([this](bool on) { heard.push_back(on); });
        PollTake took;
        queue.moveTo({100, 60}, took);
    }
    // The program's polls up to `until`, a frame apart: what time brought, then the queue.
    void pollTo(uint64_t until) {
        for (; now <= until; now += 16 * kMs) {
            queue.countPoll();
            devices.drive(now);
            PollTake took;
            queue.run(true, took);
        }
    }
    void pad(PadButton b, bool down) {
        PollTake took;
        devices.padButton(kPad, static_cast<int>(b), down, now, false, took);
    }

    MouseDriver mouse;
    PointerQueue queue{mouse};
    PointerDevices devices{queue};
    std::vector<std::string> keys;
    std::vector<bool> heard;
    bool help = false;
    uint64_t now = 1000 * kMs;
};

TEST_F(PointerDevicesTest, APadsKeysOfNewGameAndLeavingComeOnlyOnceHeld) {
    ASSERT_TRUE(devices.addPad(kPad));
    EXPECT_FALSE(devices.addPad(kPad));
    const struct {
        const char* what;
        PadButton button;
        uint64_t heldMs;
        std::vector<std::string> keys;
    } cases[] = {
        {"Start let go early", PadButton::Start, 900, {}},
        {"Start held a second", PadButton::Start, 1100, {"n"}},
        {"Back held a second", PadButton::Back, 1100, {"\x1b"}},
        {"X with no drop waiting is the new game's n, held", PadButton::X, 1100, {"n"}},
        {"Y at once", PadButton::Y, 20, {"y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keys.clear();
        const uint64_t from = now;
        pad(c.button, true);
        pollTo(from + c.heldMs * kMs);
        pad(c.button, false);
        pollTo(now + 200 * kMs);  // the nudge and the key, each at polls of their own
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(PointerDevicesTest, APadUnpluggedLetsGoOfWhatItHeld) {
    devices.addPad(kPad);
    pad(PadButton::B, true);
    pad(PadButton::DpadRight, true);
    pollTo(now);
    EXPECT_EQ(mouse.buttons(), 2);
    EXPECT_TRUE(devices.driven());
    devices.removePad(kPad);
    pollTo(now + 100 * kMs);
    EXPECT_EQ(mouse.buttons(), 0);
    EXPECT_FALSE(devices.driven());
    EXPECT_FALSE(devices.padsOpen());
}

TEST_F(PointerDevicesTest, TheKeyboardPointerTakesItsKeysOnlyWhileOn) {
    EXPECT_FALSE(devices.pointerKey(hid::kSpace, true, false, false, now));
    devices.setKeyboardPointer(true);
    EXPECT_TRUE(devices.pointerKey(hid::kSpace, true, false, false, now));
    EXPECT_TRUE(devices.pointerKey(hid::kRight, true, false, false, now));
    EXPECT_FALSE(devices.pointerKey(hid::kTab, true, false, false, now));
    pollTo(now + 32 * kMs);  // the press at one poll, the step at the next
    EXPECT_EQ(mouse.buttons(), 1);
    EXPECT_EQ(queue.spot(), (PixelSpot{120, 60}));
    // Off while Space and the arrow are held: the button is let go and the pointer stops.
    devices.setKeyboardPointer(false);
    pollTo(now + 1000 * kMs);
    EXPECT_EQ(mouse.buttons(), 0);
    EXPECT_EQ(queue.spot(), (PixelSpot{120, 60}));
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(PointerDevicesTest, OneFingerCountsAndOneThatClosedTheHelpDoesNothing) {
    {
        SCOPED_TRACE("a second finger while the first is down changes nothing");
        devices.finger(PointerDevices::Finger::Down, 1, {200, 90}, now);
        devices.finger(PointerDevices::Finger::Down, 2, {10, 10}, now);
        devices.finger(PointerDevices::Finger::Up, 2, {}, now + 50 * kMs);
        pollTo(now + 700 * kMs);
        EXPECT_EQ(queue.spot(), (PixelSpot{200, 90}));
        EXPECT_EQ(mouse.buttons(), 2);  // the first finger's long press
        devices.finger(PointerDevices::Finger::Up, 1, {}, now);
        pollTo(now + 100 * kMs);
        EXPECT_EQ(mouse.buttons(), 0);
    }
    {
        SCOPED_TRACE("a finger that put the help away gives neither a move nor a press");
        help = true;
        devices.finger(PointerDevices::Finger::Down, 3, {50, 50}, now);
        EXPECT_FALSE(help);
        devices.finger(PointerDevices::Finger::Motion, 3, {60, 50}, now + 20 * kMs);
        pollTo(now + 700 * kMs);
        devices.finger(PointerDevices::Finger::Up, 3, {}, now);
        pollTo(now + 100 * kMs);
        EXPECT_EQ(queue.spot(), (PixelSpot{200, 90}));
        EXPECT_EQ(mouse.buttons(), 0);
    }
    {
        SCOPED_TRACE("a pad's press puts the help away and does nothing else; LB shows it");
        devices.addPad(kPad);
        help = true;
        pad(PadButton::A, true);
        pollTo(now);
        EXPECT_FALSE(help);
        EXPECT_EQ(mouse.buttons(), 0);
        pad(PadButton::A, false);
        pad(PadButton::LeftShoulder, true);
        EXPECT_TRUE(help);
    }
}

}  // namespace
}  // namespace gx
