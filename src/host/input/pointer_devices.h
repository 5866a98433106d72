// The pointers besides the mouse: gamepads, the keyboard pointer and one finger on a touch screen.
// Each works the mouse driver and the keyboard as a person with a mouse and keys would, so the
// program sees nothing it could not have had from them; what they do goes into the pointer queue.
// No window system here: the window feeds it SDL's events and the page the browser's (Pointer
// Events, the Gamepad API, its keys), both in the same terms: a pad by an id of the host's own,
// its buttons in the order of PadButton, its left stick's axes as SDL reports them; a finger's
// place as a picture pixel. Times are the host's steady clock in nanoseconds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "host/input/pad_buttons.h"
#include "host/input/pointer_queue.h"
#include "host/input/steps.h"
#include "host/input/touch.h"
#include "host/picture/poll_policy.h"

namespace gx {

class PointerDevices {
  public:
    // A pad's left stick: the two axes, -32768..32767 each.
    enum class Axis { LeftX, LeftY };
    enum class Finger { Down, Motion, Up };

    explicit PointerDevices(PointerQueue& queue) : queue_(queue) {}

    // Whether the help shows, and a way to show or put it away: a pad's press or a finger puts
    // it away and does nothing else; LB shows it.
    void setHelp(std::function<bool()> open, std::function<void(bool)> show) {
        helpOpen_ = std::move(open);
        showHelp_ = std::move(show);
    }
    // What a pad's button that is one of the host's own keys does (PadAction::Host).
    void setHostKey(std::function<void(HostKey)> key) { hostKey_ = std::move(key); }
    // What a pad's options button does (nothing by default: the page has no options screen).
    void setOptions(std::function<void()> show) { showOptions_ = std::move(show); }
    // Which button does what. A new layout lets go of what the pads hold, so that no button's
    // release is taken for another role's.
    const PadLayout& padLayout() const { return layout_; }
    void setPadLayout(const PadLayout& layout);
    // Told when the keyboard pointer goes on or off (the window's title says so).
    void setKeyboardPointerHeard(std::function<void(bool)> heard) {
        keyboardPointerHeard_ = std::move(heard);
    }

    // The stick's motion, the held steps and buttons, the long press: what time has brought.
    void drive(uint64_t now);
    // When drive() next has something to do (~0 for never); a moving stick wants `nextFrameNs`.
    uint64_t dueNs(uint64_t nextFrameNs) const;
    // Whether a stick or a held direction keeps the pointer going frame by frame.
    bool driven() const;
    bool padsOpen() const { return !pads_.empty(); }

    // A pad plugged in; false when one of that id is there already.
    bool addPad(int id);
    // A pad unplugged: what it held is let go.
    void removePad(int id);
    // A pad's button; returns whether the look at the input ends with it.
    bool padButton(int id, int button, bool down, uint64_t now, bool oneButtonChange,
                   PollTake& took);
    void padAxis(int id, Axis axis, int value);

    // A key while the keyboard pointer is on; returns whether it was the pointer's.
    bool pointerKey(int usage, bool down, bool shift, bool repeat, uint64_t now);
    bool keyboardPointer() const { return keyboardPointer_; }
    void setKeyboardPointer(bool on);

    // A finger's event, `at` the picture pixel under it (Up's place is not used). One finger at a
    // time counts; one that came down while the help showed only put it away.
    void finger(Finger what, int64_t id, PixelSpot at, uint64_t now);

  private:
    struct Pad {
        int id = -1;
        int stickX = 0, stickY = 0;
        double partX = 0, partY = 0;  // the stick's motion short of a whole pixel
        int mask = 0;                 // the mouse buttons it holds
        std::array<uint64_t, static_cast<size_t>(PadButton::Count)> heldSince{};
        std::array<bool, static_cast<size_t>(PadButton::Count)> fired{};
    };
    struct Held {
        int dx = 0, dy = 0;
        StepTiming timing;
        uint64_t since = 0;
        int64_t made = 1;
    };

    bool helpOpen() const { return helpOpen_ && helpOpen_(); }
    void showHelp(bool open) {
        if (showHelp_) showHelp_(open);
    }

    PointerQueue& queue_;
    std::function<bool()> helpOpen_;
    std::function<void(bool)> showHelp_;
    std::function<void(bool)> keyboardPointerHeard_;
    std::function<void(HostKey)> hostKey_;
    std::function<void()> showOptions_;
    PadLayout layout_;

    std::vector<Pad> pads_;
    // Held directions by source and key: the keyboard pointer's keys, a pad's d-pad buttons.
    std::map<std::pair<int, int>, Held> directions_;
    uint64_t drivenNs_ = 0;  // when the stick's motion was last taken
    bool keyboardPointer_ = false;
    int keysMask_ = 0;
    TouchGesture touch_;
    int64_t touchFinger_ = -1;   // the finger the gesture follows
    bool touchIgnored_ = false;  // the finger closed the help: nothing more of it counts
};

}  // namespace gx
