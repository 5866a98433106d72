// The one way a host's input reaches the program, for the window and the page alike: the host
// turns its own events into host events, and the router takes them through the pointer queue,
// the pointer devices (gamepads, the keyboard pointer, a finger), the key translator, the help's
// rules and the window's keys table (host/keys/window_keys.h), to the program's keyboard and
// mouse driver and to the host's own keys. While the help shows, every press (a key, a button, a
// pad's button, a finger) puts it away and gives the program nothing; only the keys that change
// nothing of the game work under it. The window's options screen (options_screen.h) is a state
// of the router's too: while it shows, every press goes to it and the program gets none, the
// keys that change nothing of the game working on under it as under the help. It also ends each
// poll as both hosts do: the clock the program reads set, the poll handed to the recorder.
//
// Touches: the keyboard, the mouse driver (through the pointer queue), the clock and the
// recorder it is given; through its owner, the host's own keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/input/host_event.h"
#include "host/input/options_screen.h"
#include "host/input/pointer_devices.h"
#include "host/input/pointer_queue.h"
#include "host/keys/keys.h"
#include "host/overlay/code_prompt.h"
#include "host/picture/poll_policy.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"

namespace gx {

class ScriptRecorder;

class InputRouter {
  public:
    // The host's keys: the window plays the sound itself, so F9 to F11 are its own; the page's
    // are the program's (or the browser's), and the keys the page leaves to the browser or does
    // itself (window_keys.h) never come here.
    enum class Host { Window, Page };

    // What the host does for its input besides feeding the program.
    class Owner {
      public:
        virtual ~Owner() = default;
        // The host's own keys the router leaves to it: full screen, the screenshot, the sound.
        virtual void hostKey(HostKey key) = 0;
        // The router showed or put away the help (a key, a press, a pad's LB).
        virtual void helpChanged(bool /*open*/) {}
        // The keyboard pointer went on or off.
        virtual void keyboardPointerChanged(bool /*on*/) {}
        // What Ctrl+V pastes into a code asked for.
        virtual std::string clipboardText() { return {}; }
        // The options screen was shown or put away.
        virtual void optionsShown(bool /*open*/) {}
        // What the options screen shows of the host's: its settings as they are now (the router
        // fills in its own: the keys, the pad's buttons, the keyboard pointer).
        virtual OptionValues optionValues() { return {}; }
        // A setting the options screen changed, to be made so (the router has made its own) and
        // written; `now` holds every value as it now is.
        virtual void optionChanged(const OptionChange& /*change*/, const OptionValues& /*now*/) {}
    };

    // The host's waiting events, oldest first.
    class Events {
      public:
        virtual ~Events() = default;
        // The event at the head, the host's own events before it taken in on the way (a changed
        // window, a canvas to draw again: into took.changed); false when none waits. A press
        // stays in the host's queue until next(): it may have to wait, with all after it.
        virtual bool head(HostEvent& e, PollTake& took) = 0;
        // Takes the head away.
        virtual void next() = 0;
    };

    InputRouter(Host host, Keyboard& keyboard, MouseDriver& mouse, Owner& owner);
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // ---- the program's polls ----
    // Takes in the waiting input for the program: what the devices have queued and what time
    // has brought them (`now`), then the host's events. With `oneButtonChange` a button change
    // ends the look and the rest waits for the next poll; a press that must wait for the polls a
    // release needs stays at the head, with everything after it. Close throws QuitRequest.
    PollTake look(Events& events, bool oneButtonChange, uint64_t now);
    // Each poll of the program is counted at its start (the pointer queue counts in polls); at
    // its end the clock is set to the time of day and the poll handed to the recorder.
    void pollStarts() { queue_.countPoll(); }
    void pollEnds();

    // ---- the fatal report and a code asked for ----
    // Whether an event ends the fatal report: a key press (not a modifier's, a repeat's or one
    // of the host's own), a pad's button or the close. The host's keys that change nothing of the
    // game work; the program gets nothing.
    bool endsReport(const HostEvent& e);
    // What the player did to a code being asked for: the characters typed and Ctrl+V's paste go
    // into `prompt`, Backspace takes one back, Enter gives the code, Esc and the close give up.
    // The host's keys that change nothing of the game work; nothing reaches the program.
    enum class CodeAnswer { None, Given, GaveUp };
    CodeAnswer takeForCode(const HostEvent& e, CodePrompt& prompt, bool* changed);

    // ---- what the host sets ----
    // Every poll that returns to the program is recorded (nullptr: none).
    void setRecorder(ScriptRecorder* recorder) { recorder_ = recorder; }
    // The clock the program reads, set to the time of day now and at the end of every poll.
    void setClock(VirtualClock* clock);
    // What Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z) do; they never reach the program.
    void setUndoRedo(std::function<void()> undo, std::function<void()> redo);
    // Watching a session: the program gets nothing of the host's pointer, buttons or keys; every
    // key it would have had goes to `watcher`, and undo and redo do nothing.
    void watch(std::function<void(const std::string& key)> watcher);
    // Who hears of each key, move and press given to the program (a latency log).
    void setInputHeard(std::function<void(const char*)> heard);
    // A replay has put a new program on the machine: it takes over the pointer's place and the
    // buttons as they are now.
    void takeOver() { queue_.handToDriver(); }

    // The last game offered at a start: while it is, its key and the pad's button for it take
    // it up (the owner's hostKey); any key or press the program gets ends the offer, and its
    // key is the program's again.
    void offerLastGame(bool on) { offered_ = on; }
    bool lastGameOffered() const { return offered_; }

    // The help, shown or put away by the host itself (its owner is not told).
    bool helpOpen() const { return help_; }
    void showHelp(bool open);
    bool keyboardPointer() const { return devices_.keyboardPointer(); }
    void setKeyboardPointer(bool on) { devices_.setKeyboardPointer(on); }
    const PointerDevices& devices() const { return devices_; }

    // The options screen, the window's alone, shown or put away by the host itself (its owner
    // is not told), and the values it shows.
    bool optionsOpen() const { return options_.open(); }
    void showOptions(bool open);
    const OptionsScreen& optionsScreen() const { return options_; }
    OptionValues optionValues();
    // The host's keys and the pad's buttons, as the player has them.
    const KeyBindings& keyBindings() const { return keys_.bindings(); }
    void setKeyBindings(const KeyBindings& keys) { keys_.setBindings(keys); }
    const PadLayout& padLayout() const { return devices_.padLayout(); }
    void setPadLayout(const PadLayout& pad) { devices_.setPadLayout(pad); }

  private:
    // Takes in one event for the program; whether the look ends with it.
    bool take(const HostEvent& e, bool oneButtonChange, PollTake& took);
    bool keyDown(const HostEvent& e, bool oneButtonChange, PollTake& took);
    void typed(const HostEvent& e, PollTake& took);
    bool button(const HostEvent& e, bool oneButtonChange, PollTake& took);
    // A pad plugged in or unplugged.
    void plugged(const HostEvent& e);
    // Carries out one of the host's own keys.
    void act(HostKey key);
    // Shows or puts away the help, and tells the owner.
    void putHelp(bool open);
    // The same for the options screen.
    void putOptions(bool open);
    // Takes what the options screen made of a press: its values, its settings to write.
    void tookOptions(const OptionsScreen::Outcome& out, const OptionValues& now);
    void giveKey(std::string key);
    // Whether a host key the table names is the host's now: taking up the last game only while
    // it is offered.
    bool ownKey(HostKey key) const {
        return key != HostKey::None && (key != HostKey::TakeUpLastGame || offered_);
    }
    void heard(const char* kind) {
        if (heard_) heard_(kind);
    }

    const bool window_;
    Keyboard& keyboard_;
    Owner& owner_;
    PointerQueue queue_;
    PointerDevices devices_;
    KeyTranslator keys_;
    bool help_ = false;
    OptionsScreen options_;
    bool dropText_ = false;  // the text of the key just pressed is not the program's
    bool offered_ = false;   // the last game is offered

    ScriptRecorder* recorder_ = nullptr;
    VirtualClock* clock_ = nullptr;
    std::function<void()> undo_, redo_;
    std::function<void(const std::string&)> watcher_;  // set while watching
    std::function<void(const char*)> heard_;
};

}  // namespace gx
