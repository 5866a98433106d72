// The window's events as host events: SDL's keys, text, mouse, gamepads and fingers turned into
// the input router's terms (host/input/input_router.h), which takes them to the program, the
// help and the window's own keys; the window's changes to whoever draws it; the gamepads opened
// and closed as SDL announces them.
//
// Touches: SDL's event queue, the gamepads SDL opens, the input router; through its owner, the
// window's redraws.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/input/host_event.h"
#include "host/input/input_router.h"
#include "host/overlay/code_prompt.h"
#include "host/picture/poll_policy.h"
#include "host/window/sdl_pads.h"
#include "host/window/sdl_window.h"

namespace gx {

class EventPump : InputRouter::Events {
  public:
    // What the window does for its own events.
    class Owner {
      public:
        virtual ~Owner() = default;
        // The window moved to another display, changed its size, or must be drawn again.
        virtual void displayChanged() = 0;
        virtual void sizeChanged() = 0;
        virtual void exposed() = 0;
        // The window moved on the desktop.
        virtual void moved() = 0;
    };

    EventPump(SdlWindow& window, SdlPads& pads, InputRouter& router, Owner& owner)
        : window_(window), pads_(pads), router_(router), owner_(owner) {}

    // Takes in the waiting events for the program. With `oneButtonChange` it stops after a
    // button has changed and leaves the rest for the next poll. `sinceNs`: the events may have
    // come at any time since then (for the latency log); 0 when they are noticed as they come.
    // A window closed, SIGINT or SIGTERM throw QuitRequest.
    PollTake pump(bool oneButtonChange, uint64_t sinceNs = 0);
    // When the events being taken in came, at the earliest.
    uint64_t arrivedNs() const { return arrivedNs_; }

    // Drops the key events already waiting, so that only a later key ends the fatal report.
    void dropWaitingKeys();
    // Takes in the waiting events for the fatal report; whether a key or the window's close has
    // ended it.
    bool reportEnded();
    // Takes in the waiting events for a code asked for over the picture (Ctrl+V pastes SDL's
    // clipboard); stops at Enter or a give-up (Esc, the window's close), leaving the rest;
    // *changed says whether the code as typed changed.
    InputRouter::CodeAnswer takeForCode(CodePrompt& prompt, bool* changed);

    // Puts an event in SDL's queue that ends the window's wait as input does; thread-safe, and
    // one at a time however often it is called before the pump takes it.
    static void wakeFromAnyThread();

  private:
    // ---- InputRouter::Events ----
    bool head(HostEvent& e, PollTake& took) override;
    void next() override;

    // An SDL event taken from the queue as a host event (None for the window's own and for what
    // the program has no part in), after the window's side of it: its changes, a pad opened or
    // closed, the wake let go.
    HostEvent take(const SDL_Event& e, PollTake& took);
    HostEvent mouseButton(const SDL_MouseButtonEvent& b) const;
    static HostEvent stick(const SDL_ControllerAxisEvent& a);
    HostEvent touch(const SDL_TouchFingerEvent& f, uint64_t now) const;
    // Notes what a window event means for the frame; whether the window must be drawn again.
    bool windowChanged(uint8_t event);

    SdlWindow& window_;
    SdlPads& pads_;
    InputRouter& router_;
    Owner& owner_;
    bool peeked_ = false;  // the head is a press, still in SDL's queue
    uint64_t arrivedNs_ = 0;
};

}  // namespace gx
