// The window host's events: keys to the program or to the window's own keys, the pointer and
// the buttons to the mouse driver, and the window's changes noted for presenting.
#include <SDL.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "host/screenshot.h"
#include "host/session_recorder.h"
#include "host/window_impl.h"
#include "machine/errors.h"

namespace gx {
namespace {

static_assert(hid::kReturn == SDL_SCANCODE_RETURN && hid::kEscape == SDL_SCANCODE_ESCAPE &&
              hid::kBackspace == SDL_SCANCODE_BACKSPACE && hid::kTab == SDL_SCANCODE_TAB &&
              hid::kSpace == SDL_SCANCODE_SPACE);
static_assert(hid::kF1 == SDL_SCANCODE_F1 && hid::kF10 == SDL_SCANCODE_F10 &&
              hid::kF11 == SDL_SCANCODE_F11 && hid::kF12 == SDL_SCANCODE_F12);
static_assert(hid::kInsert == SDL_SCANCODE_INSERT && hid::kHome == SDL_SCANCODE_HOME &&
              hid::kPageUp == SDL_SCANCODE_PAGEUP && hid::kDelete == SDL_SCANCODE_DELETE &&
              hid::kEnd == SDL_SCANCODE_END && hid::kPageDown == SDL_SCANCODE_PAGEDOWN &&
              hid::kRight == SDL_SCANCODE_RIGHT && hid::kLeft == SDL_SCANCODE_LEFT &&
              hid::kDown == SDL_SCANCODE_DOWN && hid::kUp == SDL_SCANCODE_UP);
static_assert(hid::kKeypadEnter == SDL_SCANCODE_KP_ENTER && hid::kKeypad1 == SDL_SCANCODE_KP_1 &&
              hid::kKeypad9 == SDL_SCANCODE_KP_9 && hid::kKeypad0 == SDL_SCANCODE_KP_0);
static_assert(hid::kLeftCtrl == SDL_SCANCODE_LCTRL && hid::kRightGui == SDL_SCANCODE_RGUI &&
              hid::kCapsLock == SDL_SCANCODE_CAPSLOCK &&
              hid::kNumLock == SDL_SCANCODE_NUMLOCKCLEAR &&
              hid::kScrollLock == SDL_SCANCODE_SCROLLLOCK && hid::kAltGr == SDL_SCANCODE_MODE);

}  // namespace

void WindowHost::Impl::movePointer(int windowX, int windowY, Pumped& p) {
    Size win;
    SDL_GetWindowSize(window, &win.w, &win.h);
    moveSpot(pictureSpotAt(windowX, windowY, fitPicture(win, settings.aspect)), p);
}

// Notes what a window event means for the frame; returns whether the window must be drawn again.
bool WindowHost::Impl::windowChanged(uint8_t event) {
    switch (event) {
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            readRefreshRate();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            surfaceLost = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            break;
        default:
            return false;
    }
    redrawNeeded = true;
    return true;
}

void WindowHost::Impl::runHostKey(HostKey key) {
    switch (key) {
        case HostKey::ToggleFullscreen: {
            const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            surfaceLost = true;
            redrawNeeded = true;
            break;
        }
        case HostKey::Screenshot: {
            std::string error;
            const std::string name = saveScreenshot(screen, settings.shotScale, &error);
            if (name.empty())
                std::cerr << "gambolix: no screenshot: " << error << '\n';
            else
                std::cerr << "gambolix: screenshot " << name << '\n';
            break;
        }
        case HostKey::Help:
            showHelp(!helpOpen);
            break;
        case HostKey::KeyboardPointer:
            setKeyboardPointer(!keyboardPointer);
            break;
        case HostKey::Undo:
            if (undo) undo();  // may start the program again
            break;
        case HostKey::Redo:
            if (redo) redo();
            break;
        case HostKey::None:
            break;
    }
}

void WindowHost::Impl::giveKey(std::string key, Pumped& p) {
    if (watcher) {
        watcher(key);
        p.input = true;
        return;
    }
    if (recorder) recorder->key(key);
    latency.input("key", arrivedNs);
    keyboard.push(std::move(key));  // a full buffer drops the key, as a PC's did
    p.input = true;
}

// Takes in the waiting events. With `oneButtonChange` it stops after a button has changed and
// leaves the rest for the next poll: the program reads the driver once a pass, and a click whose
// press and release arrive together must still be seen as a press and then a release.
WindowHost::Impl::Pumped WindowHost::Impl::pump(bool oneButtonChange, uint64_t unwatchedSinceNs) {
    Pumped p;
    arrivedNs = unwatchedSinceNs ? unwatchedSinceNs : nowNs();
    SDL_Event e;
    // One look at the window system, then the queue taken as it stands: a moving mouse queues
    // many events, and each SDL_PollEvent would look again.
    SDL_PumpEvents();
    // What the other pointers have queued, and what time has brought them, goes first.
    driveInputs(nowNs());
    if (queueEnds(runQueued(oneButtonChange, p), oneButtonChange, p)) return p;
    while (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        // A press stays at the head of the queue, with everything after it, until the program
        // has had the polls it needs since the last release.
        if (oneButtonChange && pressMustWait(e)) {
            p.held = true;
            break;
        }
        SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (takeEvent(e, EventsFor::Program, oneButtonChange, p)) break;
    }
    return p;
}

bool WindowHost::Impl::pressMustWait(const SDL_Event& e) const {
    if (e.type != SDL_MOUSEBUTTONDOWN || !released) return false;
    if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) return false;
    return polls < releasePoll + kPollsAfterRelease;
}

void WindowHost::Impl::dropWaitingKeys() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

bool WindowHost::Impl::reportEnded() {
    SDL_Event e;
    Pumped unused;  // the report presents at its own beat
    while (SDL_PollEvent(&e))
        if (takeEvent(e, EventsFor::Report, false, unused)) return true;
    return false;
}

// The one switch over the window's events. For the program a key goes to the keyboard, a button
// to the driver, and the window's close ends the program; gamepads, the keyboard pointer and
// touch work the driver and the keyboard through the queue of window_input.cpp. The help
// overlay, while it shows, takes every press (of a key, a button, a finger) to put it away and
// gives the program none. The fatal report gives the program nothing: a key press ends it (not a
// modifier's, a repeat's or one of the window's own keys), and so does the window's close. Both
// keep the window's own keys, its changes and the pointer.
bool WindowHost::Impl::takeEvent(const SDL_Event& e, EventsFor to, bool oneButtonChange,
                                 Pumped& p) {
    const bool report = to == EventsFor::Report;
    switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event != SDL_WINDOWEVENT_CLOSE) {
                p.changed |= windowChanged(e.window.event);
                break;
            }
            [[fallthrough]];
        case SDL_QUIT:  // the window closed, or SIGINT or SIGTERM
            if (report) return true;
            throw QuitRequest{0};
        case SDL_KEYDOWN: {
            const int usage = e.key.keysym.scancode;
            if (report && (e.key.repeat || isModifierKey(usage))) break;
            // Undo and redo are the window's own, never the program's keys.
            const SDL_Keycode sym = e.key.keysym.sym;
            const HostKey edit =
                editKey(sym >= 'a' && sym <= 'z' ? static_cast<char>(sym) : 0,
                        (e.key.keysym.mod & KMOD_CTRL) != 0, (e.key.keysym.mod & KMOD_SHIFT) != 0,
                        (e.key.keysym.mod & KMOD_ALT) != 0);
            if (edit != HostKey::None) {
                if (!report && !watcher && !helpOpen) runHostKey(edit);
                dropText = true;
                break;
            }
            KeyTranslator::Press press = keys.keyDown(usage, (e.key.keysym.mod & KMOD_ALT) != 0);
            if (report) {
                if (press.host == HostKey::None) return true;
                if (press.host == HostKey::Help || press.host == HostKey::KeyboardPointer) break;
            }
            dropText = false;
            if (!report && helpOpen && press.host != HostKey::Screenshot &&
                press.host != HostKey::ToggleFullscreen) {
                if (!e.key.repeat && !isModifierKey(usage)) showHelp(false);
                dropText = true;
                break;
            }
            if (!report &&
                pointerKey(usage, true, (e.key.keysym.mod & KMOD_SHIFT) != 0, e.key.repeat != 0)) {
                dropText = true;
                return queueEnds(runQueued(oneButtonChange, p), oneButtonChange, p);
            }
            runHostKey(press.host);
            if (!report)
                for (std::string& k : press.keys) giveKey(std::move(k), p);
            break;
        }
        case SDL_KEYUP:
            if (!report && pointerKey(e.key.keysym.scancode, false, false, false))
                return queueEnds(runQueued(oneButtonChange, p), oneButtonChange, p);
            break;
        case SDL_TEXTINPUT:
            if (!report) {
                std::vector<std::string> typed = keys.textInput(e.text.text);
                if (dropText || helpOpen) {
                    dropText = false;
                    break;
                }
                for (std::string& k : typed) giveKey(std::move(k), p);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touch is taken as itself
            movePointer(e.motion.x, e.motion.y, p);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (report || watcher || e.button.which == SDL_TOUCH_MOUSEID) break;
            const int bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                            : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                                  : 0;
            if (bit == 0) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down && helpOpen) {
                showHelp(false);
                break;
            }
            movePointer(e.button.x, e.button.y, p);
            int& mine = heldBy[kMouseSource];
            mine = down ? (mine | bit) : (mine & ~bit);
            if (!applyButtons(p)) break;
            if (oneButtonChange) return true;
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            openPad(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            closePad(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (report) {
                if (e.type == SDL_CONTROLLERBUTTONDOWN) return true;
                break;
            }
            return padButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN,
                             oneButtonChange, p);
        case SDL_CONTROLLERAXISMOTION:
            padAxis(e.caxis.which, e.caxis.axis, e.caxis.value);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (report) break;
            touchEvent(e.type, e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
            return queueEnds(runQueued(oneButtonChange, p), oneButtonChange, p);
        default:
            break;
    }
    return false;
}

}  // namespace gx
