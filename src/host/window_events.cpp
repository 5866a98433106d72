// The window host's events: keys to the program or to the window's own keys, the pointer and
// the buttons to the mouse driver, and the window's changes noted for presenting.
#include <SDL.h>

#include <iostream>
#include <string>
#include <utility>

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
    const PixelSpot at = pictureSpotAt(windowX, windowY, fitPicture(win, settings.aspect));
    if (at == spot) return;
    spot = at;
    if (!watcher) mouse.hostMotion(at.x, at.y);
    latency.input("move", arrivedNs);
    p.changed = true;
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
// to the driver, and the window's close ends the program. The fatal report gives the program
// nothing: a key press ends it (not a modifier's, a repeat's or one of the window's own keys),
// and so does the window's close. Both keep the window's own keys, its changes and the pointer.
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
            if (report && (e.key.repeat || isModifierKey(e.key.keysym.scancode))) break;
            const SDL_Keycode sym = e.key.keysym.sym;
            const HostKey edit =
                editKey(sym >= 'a' && sym <= 'z' ? static_cast<char>(sym) : 0,
                        (e.key.keysym.mod & KMOD_CTRL) != 0, (e.key.keysym.mod & KMOD_SHIFT) != 0,
                        (e.key.keysym.mod & KMOD_ALT) != 0);
            if (edit != HostKey::None) {
                if (!report && !watcher) runHostKey(edit);
                break;
            }
            KeyTranslator::Press press =
                keys.keyDown(e.key.keysym.scancode, (e.key.keysym.mod & KMOD_ALT) != 0);
            if (report && press.host == HostKey::None) return true;
            runHostKey(press.host);
            if (!report)
                for (std::string& k : press.keys) giveKey(std::move(k), p);
            break;
        }
        case SDL_TEXTINPUT:
            if (!report)
                for (std::string& k : keys.textInput(e.text.text)) giveKey(std::move(k), p);
            break;
        case SDL_MOUSEMOTION:
            movePointer(e.motion.x, e.motion.y, p);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (report || watcher) break;
            const int bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                            : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                                  : 0;
            if (bit == 0) break;
            movePointer(e.button.x, e.button.y, p);
            const int now = e.type == SDL_MOUSEBUTTONDOWN ? (buttons | bit) : (buttons & ~bit);
            if (now == buttons) break;
            buttons = now;
            mouse.hostButtons(buttons);
            // A press shows (a pick-up, a drop); a release is only the drain's end.
            if (e.type == SDL_MOUSEBUTTONDOWN) latency.input("button", arrivedNs);
            if (e.type == SDL_MOUSEBUTTONUP) {
                released = true;
                releasePoll = polls;
            }
            p.input = true;
            if (oneButtonChange) return true;
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace gx
