// The pointers besides the mouse: gamepads, the keyboard pointer and a touch screen. Each works
// the mouse driver and the keyboard as a person with a mouse and keys would, so the program sees
// nothing it could not have had from them; what they do goes into the pointer queue.
//
// Touches: the gamepads SDL opened, the pointer queue, the help page, the window's title.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "host/input/pad_buttons.h"
#include "host/input/pointer_queue.h"
#include "host/input/steps.h"
#include "host/input/touch.h"
#include "host/shared/poll_policy.h"
#include "host/window/help_page.h"
#include "host/window/sdl_window.h"

namespace gx {

class PointerSources {
  public:
    PointerSources(PointerQueue& queue, HelpPage& help, SdlWindow& window);
    ~PointerSources();
    PointerSources(const PointerSources&) = delete;
    PointerSources& operator=(const PointerSources&) = delete;

    // The stick's motion, the held steps and buttons, the long press: what time has brought.
    void drive(uint64_t now);
    // When drive() next has something to do (~0 for never); a moving stick wants `nextFrameNs`.
    uint64_t dueNs(uint64_t nextFrameNs) const;
    // Whether a stick or a held direction keeps the pointer going frame by frame.
    bool driven() const;
    bool padsOpen() const { return !pads_.empty(); }

    void openPad(int deviceIndex);
    void closePad(int instanceId);
    // A pad's button; returns whether the look at the input ends with it.
    bool padButton(int instanceId, int button, bool down, bool oneButtonChange, PollTake& took);
    void padAxis(int instanceId, int axis, int value);

    // A key while the keyboard pointer is on; returns whether it was the pointer's.
    bool pointerKey(int usage, bool down, bool shift, bool repeat);
    bool keyboardPointer() const { return keyboardPointer_; }
    void setKeyboardPointer(bool on);

    // A finger's event, `x` and `y` fractions of the window's size.
    void touchEvent(uint32_t type, int64_t finger, float x, float y);

  private:
    struct Pad {
        SDL_GameController* controller = nullptr;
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

    PointerQueue& queue_;
    HelpPage& help_;
    SdlWindow& window_;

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
