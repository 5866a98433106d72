// The pointers besides the mouse, as SDL gives them: the gamepads SDL opens, the keyboard pointer
// and a touch screen, fed to the rules they share with the page (host/input/pointer_devices.h).
//
// Touches: the gamepads SDL opened, the pointer queue, the help page, the window's title.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/input/pointer_devices.h"
#include "host/input/pointer_queue.h"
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
    void drive(uint64_t now) { devices_.drive(now); }
    // When drive() next has something to do (~0 for never); a moving stick wants `nextFrameNs`.
    uint64_t dueNs(uint64_t nextFrameNs) const { return devices_.dueNs(nextFrameNs); }
    // Whether a stick or a held direction keeps the pointer going frame by frame.
    bool driven() const { return devices_.driven(); }
    bool padsOpen() const { return !controllers_.empty(); }

    void openPad(int deviceIndex);
    void closePad(int instanceId);
    // A pad's button; returns whether the look at the input ends with it.
    bool padButton(int instanceId, int button, bool down, bool oneButtonChange, PollTake& took) {
        return devices_.padButton(instanceId, button, down, nowNs(), oneButtonChange, took);
    }
    void padAxis(int instanceId, int axis, int value);

    // A key while the keyboard pointer is on; returns whether it was the pointer's.
    bool pointerKey(int usage, bool down, bool shift, bool repeat) {
        return devices_.pointerKey(usage, down, shift, repeat, nowNs());
    }
    bool keyboardPointer() const { return devices_.keyboardPointer(); }
    void setKeyboardPointer(bool on) { devices_.setKeyboardPointer(on); }

    // A finger's event, `x` and `y` fractions of the window's size.
    void touchEvent(uint32_t type, int64_t finger, float x, float y);

  private:
    struct Controller {
        SDL_GameController* controller = nullptr;
        int id = -1;
    };

    SdlWindow& window_;
    PointerDevices devices_;
    std::vector<Controller> controllers_;
};

}  // namespace gx
