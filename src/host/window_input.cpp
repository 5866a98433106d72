// The window host's other pointers: gamepads, the keyboard pointer and touch. Each works the
// mouse driver and the keyboard buffer as a person with a mouse and keys would, so the program
// sees nothing it could not have had from them. What they do goes through one queue, so that a
// press keeps the spacing a mouse's press gets and nothing overtakes it; the recorder sees it all
// as moves, buttons and keys.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "host/window_impl.h"

namespace gx {
namespace {

static_assert(static_cast<int>(PadButton::A) == SDL_CONTROLLER_BUTTON_A &&
              static_cast<int>(PadButton::Start) == SDL_CONTROLLER_BUTTON_START &&
              static_cast<int>(PadButton::LeftShoulder) == SDL_CONTROLLER_BUTTON_LEFTSHOULDER &&
              static_cast<int>(PadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

// A stick's motion is taken at most this far back, so that a stall does not fling the pointer.
constexpr uint64_t kLongestDriveNs = 100'000'000;

// A pixel aside: right, or left at the picture's right edge.
PixelSpot nudged(PixelSpot at) {
    return {at.x < Screen::kWidth - 1 ? at.x + 1 : at.x - 1, at.y};
}

PixelSpot clampToPicture(PixelSpot at) {
    return {std::clamp(at.x, 0, Screen::kWidth - 1), std::clamp(at.y, 0, Screen::kHeight - 1)};
}

}  // namespace

PixelSpot WindowHost::Impl::pointerSpot() const {
    if (spot.x >= 0) return spot;
    return {mouse.pointerPixelX(), mouse.pointerPixelY()};
}

void WindowHost::Impl::moveSpot(PixelSpot at, Pumped& p) {
    at = clampToPicture(at);
    if (at == spot) return;
    spot = at;
    if (!watcher) mouse.hostMotion(at.x, at.y);  // while a session is watched, it moves nothing
    rightSinceMove = false;
    latency.input("move", arrivedNs);
    p.changed = true;
}

bool WindowHost::Impl::applyButtons(Pumped& p) {
    int now = 0;
    for (const auto& [source, mask] : heldBy) now |= mask;
    if (now == buttons) return false;
    const int pressed = now & ~buttons;
    const bool let = (buttons & ~now) != 0;
    buttons = now;
    mouse.hostButtons(buttons);
    // A press shows (a pick-up, a drop); a release is only the drain's end.
    if (pressed) latency.input("button", arrivedNs);
    if (pressed & 2) rightSinceMove = true;
    if (let) {
        released = true;
        releasePoll = polls;
    }
    p.input = true;
    return true;
}

void WindowHost::Impl::enqueue(Queued q) {
    // The stick's steps run together while they wait.
    if (q.kind == Queued::MoveBy && !queued.empty() && queued.back().kind == Queued::MoveBy) {
        queued.back().at.x += q.at.x;
        queued.back().at.y += q.at.y;
        return;
    }
    queued.push_back(std::move(q));
}

WindowHost::Impl::Queue WindowHost::Impl::runQueued(bool oneButtonChange, Pumped& p) {
    while (!queued.empty()) {
        Queued& q = queued.front();
        switch (q.kind) {
            case Queued::MoveBy: {
                const PixelSpot from = pointerSpot();
                moveSpot({from.x + q.at.x, from.y + q.at.y}, p);
                break;
            }
            case Queued::MoveTo:
                moveSpot(q.at, p);
                break;
            case Queued::Buttons: {
                int now = q.mask;
                for (const auto& [source, mask] : heldBy)
                    if (source != q.source) now |= mask;
                const bool press = (now & ~buttons) != 0;
                if (oneButtonChange && press && released &&
                    polls < releasePoll + kPollsAfterRelease)
                    return Queue::Waiting;
                heldBy[q.source] = q.mask;
                queued.pop_front();
                queuedPoll = polls;
                if (applyButtons(p) && oneButtonChange) return Queue::Changed;
                continue;
            }
            case Queued::Key:
                if (helpOpen) break;  // the program gets no key while the help shows
                // A person moves the mouse a little before a key command, since the program
                // takes no key after a click or a key until the pointer has moved: a pixel aside
                // and back, each at a poll of its own that the program reads the driver at, then
                // the key.
                if (q.nudge && q.phase > 0 && polls < queuedPoll + kPollsAfterRelease)
                    return oneButtonChange ? Queue::Waiting : Queue::Done;
                if (q.nudge && q.phase < 2) {
                    if (q.phase == 0) {
                        q.at = pointerSpot();  // where the pointer comes back to
                        moveSpot(nudged(q.at), p);
                    } else if (spot == nudged(q.at)) {
                        moveSpot(q.at, p);  // unless it has been moved on meanwhile
                    }
                    ++q.phase;
                    queuedPoll = polls;
                    continue;
                }
                giveKey(std::move(q.key), p);
                break;
        }
        queued.pop_front();
        queuedPoll = polls;
    }
    return Queue::Done;
}

bool WindowHost::Impl::queueEnds(Queue q, bool oneButtonChange, Pumped& p) {
    if (!oneButtonChange) return false;
    if (q == Queue::Waiting) p.held = true;
    return q != Queue::Done;
}

void WindowHost::Impl::driveInputs(uint64_t now) {
    const double seconds =
        drivenNs ? static_cast<double>(std::min(now - drivenNs, kLongestDriveNs)) / 1e9 : 0;
    drivenNs = now;
    PixelSpot by;
    for (Pad& pad : pads) {
        const Velocity v = stickVelocity(pad.stickX, pad.stickY);
        if (v.x == 0 && v.y == 0) {
            pad.carryX = pad.carryY = 0;
        } else {
            pad.carryX += v.x * seconds;
            pad.carryY += v.y * seconds;
            const double wholeX = std::trunc(pad.carryX), wholeY = std::trunc(pad.carryY);
            pad.carryX -= wholeX;
            pad.carryY -= wholeY;
            by.x += static_cast<int>(wholeX);
            by.y += static_cast<int>(wholeY);
        }
        for (size_t b = 0; b < pad.heldSince.size(); ++b) {
            if (pad.heldSince[b] == 0 || pad.fired[b] || now - pad.heldSince[b] < kHoldToConfirmNs)
                continue;
            pad.fired[b] = true;
            const PadAction a = padAction(static_cast<PadButton>(b));
            enqueue(Queued::keyPress(a.key, true));
        }
    }
    for (auto& [which, held] : directions) {
        const int64_t made = stepsMade(now - held.since, held.timing);
        for (; held.made < made; ++held.made) {
            by.x += held.dx;
            by.y += held.dy;
        }
    }
    if (by.x != 0 || by.y != 0) enqueue(Queued::moveBy(by));
    for (const TouchGesture::Act& a : touch.tick(now))
        enqueue(Queued::buttonsOf(kTouchSource, a.mask));
}

bool WindowHost::Impl::pointerDriven() const {
    for (const Pad& pad : pads) {
        const Velocity v = stickVelocity(pad.stickX, pad.stickY);
        if (v.x != 0 || v.y != 0) return true;
    }
    return !directions.empty();
}

uint64_t WindowHost::Impl::inputsDueNs() const {
    uint64_t due = ~0ULL;
    for (const Pad& pad : pads) {
        const Velocity v = stickVelocity(pad.stickX, pad.stickY);
        if (v.x != 0 || v.y != 0) due = std::min(due, nextFrameNs);
        for (size_t b = 0; b < pad.heldSince.size(); ++b)
            if (pad.heldSince[b] != 0 && !pad.fired[b])
                due = std::min(due, pad.heldSince[b] + kHoldToConfirmNs);
    }
    for (const auto& [which, held] : directions)
        due = std::min(due, held.since + nextStepDue(held.made, held.timing));
    if (const uint64_t t = touch.dueNs()) due = std::min(due, t);
    return due;
}

void WindowHost::Impl::openPad(int deviceIndex) {
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    for (const Pad& pad : pads)
        if (pad.id == id) {
            SDL_GameControllerClose(c);  // already open: the added event came twice
            return;
        }
    Pad pad;
    pad.controller = c;
    pad.id = id;
    pads.push_back(pad);
}

void WindowHost::Impl::closePad(int instanceId) {
    const auto it =
        std::find_if(pads.begin(), pads.end(), [&](const Pad& p) { return p.id == instanceId; });
    if (it == pads.end()) return;
    SDL_GameControllerClose(it->controller);
    pads.erase(it);
    for (auto d = directions.begin(); d != directions.end();)
        d = d->first.first == kPadSource + instanceId ? directions.erase(d) : std::next(d);
    // What it held is let go.
    enqueue(Queued::buttonsOf(kPadSource + instanceId, 0));
}

void WindowHost::Impl::releasePads() {
    for (Pad& pad : pads) SDL_GameControllerClose(pad.controller);
    pads.clear();
}

bool WindowHost::Impl::padButton(int instanceId, int button, bool down, bool oneButtonChange,
                                 Pumped& p) {
    const auto it =
        std::find_if(pads.begin(), pads.end(), [&](const Pad& q) { return q.id == instanceId; });
    if (it == pads.end() || button < 0 || button >= static_cast<int>(PadButton::Count))
        return false;
    Pad& pad = *it;
    const int source = kPadSource + instanceId;
    const auto b = static_cast<size_t>(button);
    if (down && helpOpen) {
        showHelp(false);  // any button puts the help away, and does nothing else
        return false;
    }
    const PadAction a = padAction(static_cast<PadButton>(button));
    switch (a.kind) {
        case PadAction::MouseButton:
            pad.mask = down ? (pad.mask | a.button) : (pad.mask & ~a.button);
            enqueue(Queued::buttonsOf(source, pad.mask));
            break;
        case PadAction::Step:
            if (down) {
                enqueue(Queued::moveBy({a.dx, a.dy}));
                directions[{source, button}] = {a.dx, a.dy, kSquareRepeat, nowNs(), 1};
            } else {
                directions.erase({source, button});
            }
            break;
        case PadAction::CastleNo:
        case PadAction::Key:
            if (!down) {
                pad.heldSince[b] = 0;
            } else if (a.kind == PadAction::CastleNo ? rightSinceMove : !a.held) {
                enqueue(Queued::keyPress(a.key, a.nudge));
            } else {
                pad.heldSince[b] = nowNs();
                pad.fired[b] = false;
            }
            break;
        case PadAction::Help:
            if (down) showHelp(true);
            break;
        case PadAction::None:
            break;
    }
    return queueEnds(runQueued(oneButtonChange, p), oneButtonChange, p);
}

void WindowHost::Impl::padAxis(int instanceId, int axis, int value) {
    for (Pad& pad : pads) {
        if (pad.id != instanceId) continue;
        if (axis == SDL_CONTROLLER_AXIS_LEFTX) pad.stickX = value;
        if (axis == SDL_CONTROLLER_AXIS_LEFTY) pad.stickY = value;
    }
}

bool WindowHost::Impl::pointerKey(int usage, bool down, bool shift, bool repeat) {
    const PointerKey k = keyboardPointerKey(usage, shift);
    if (k.kind == PointerKey::None) return false;
    if (!down) {
        // Let go whether or not the pointer is still on, so that nothing stays held.
        directions.erase({kKeysSource, usage});
        if (k.kind == PointerKey::Button) {
            keysMask &= ~k.button;
            enqueue(Queued::buttonsOf(kKeysSource, keysMask));
        }
        return keyboardPointer;
    }
    if (!keyboardPointer) return false;
    if (repeat) return true;  // held keys repeat by their own timing
    if (k.kind == PointerKey::Move) {
        enqueue(Queued::moveBy({k.dx, k.dy}));
        directions[{kKeysSource, usage}] = {k.dx, k.dy, k.fine ? kPixelRepeat : kSquareRepeat,
                                            nowNs(), 1};
    } else {
        keysMask |= k.button;
        enqueue(Queued::buttonsOf(kKeysSource, keysMask));
    }
    return true;
}

void WindowHost::Impl::setKeyboardPointer(bool on) {
    keyboardPointer = on;
    if (!on) {
        for (auto d = directions.begin(); d != directions.end();)
            d = d->first.first == kKeysSource ? directions.erase(d) : std::next(d);
        if (keysMask != 0) {
            keysMask = 0;
            enqueue(Queued::buttonsOf(kKeysSource, 0));
        }
    }
    SDL_SetWindowTitle(window, windowTitle(on).c_str());
}

void WindowHost::Impl::touchEvent(uint32_t type, int64_t finger, float x, float y) {
    if (type == SDL_FINGERDOWN && touchFinger < 0) {
        touchFinger = finger;
        touchIgnored = helpOpen;
        if (helpOpen) {
            showHelp(false);
            return;
        }
    }
    if (finger != touchFinger) return;  // one finger at a time
    if (type == SDL_FINGERUP) touchFinger = -1;
    if (touchIgnored) return;
    Size win;
    SDL_GetWindowSize(window, &win.w, &win.h);
    const PixelSpot at = pictureSpotAt(static_cast<int>(x * static_cast<float>(win.w)),
                                       static_cast<int>(y * static_cast<float>(win.h)),
                                       fitPicture(win, settings.aspect));
    const uint64_t now = nowNs();
    const std::vector<TouchGesture::Act> acts = type == SDL_FINGERDOWN     ? touch.down(now, at)
                                                : type == SDL_FINGERMOTION ? touch.motion(now, at)
                                                                           : touch.up(now);
    for (const TouchGesture::Act& a : acts) {
        if (a.kind == TouchGesture::Act::Move)
            enqueue(Queued::moveTo(a.at));
        else
            enqueue(Queued::buttonsOf(kTouchSource, a.mask));
    }
}

void WindowHost::Impl::showHelp(bool open) {
    helpOpen = open;
}

}  // namespace gx
