#include "host/window/pointer_sources.h"

#include <algorithm>
#include <cmath>

#include "host/input/keyboard_pointer.h"
#include "host/input/stick.h"
#include "host/window/sdl_window.h"

namespace gx {
namespace {

static_assert(static_cast<int>(PadButton::A) == SDL_CONTROLLER_BUTTON_A &&
              static_cast<int>(PadButton::Start) == SDL_CONTROLLER_BUTTON_START &&
              static_cast<int>(PadButton::LeftShoulder) == SDL_CONTROLLER_BUTTON_LEFTSHOULDER &&
              static_cast<int>(PadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

// A stick's motion is taken at most this far back, so that a stall does not fling the pointer.
constexpr uint64_t kLongestDriveNs = 100'000'000;

using Item = PointerQueue::Item;

}  // namespace

PointerSources::PointerSources(PointerQueue& queue, HelpPage& help, SdlWindow& window)
    : queue_(queue), help_(help), window_(window) {}

PointerSources::~PointerSources() {
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
}

void PointerSources::drive(uint64_t now) {
    const double seconds =
        drivenNs_ ? static_cast<double>(std::min(now - drivenNs_, kLongestDriveNs)) / 1e9 : 0;
    drivenNs_ = now;
    PixelSpot by;
    for (Pad& pad : pads_) {
        const Velocity v = stickVelocity(pad.stickX, pad.stickY);
        if (v.x == 0 && v.y == 0) {
            pad.partX = pad.partY = 0;
        } else {
            pad.partX += v.x * seconds;
            pad.partY += v.y * seconds;
            const double wholeX = std::trunc(pad.partX), wholeY = std::trunc(pad.partY);
            pad.partX -= wholeX;
            pad.partY -= wholeY;
            by.x += static_cast<int>(wholeX);
            by.y += static_cast<int>(wholeY);
        }
        for (size_t b = 0; b < pad.heldSince.size(); ++b) {
            if (pad.heldSince[b] == 0 || pad.fired[b] || now - pad.heldSince[b] < kHoldToConfirmNs)
                continue;
            pad.fired[b] = true;
            const PadAction a = padAction(static_cast<PadButton>(b));
            queue_.enqueue(Item::keyPress(a.key, true));
        }
    }
    for (auto& [which, held] : directions_) {
        const int64_t made = stepsMade(now - held.since, held.timing);
        for (; held.made < made; ++held.made) {
            by.x += held.dx;
            by.y += held.dy;
        }
    }
    if (by.x != 0 || by.y != 0) queue_.enqueue(Item::moveBy(by));
    for (const TouchGesture::Act& a : touch_.tick(now))
        queue_.enqueue(Item::buttonsOf(PointerQueue::kTouchSource, a.mask));
}

bool PointerSources::driven() const {
    for (const Pad& pad : pads_) {
        const Velocity v = stickVelocity(pad.stickX, pad.stickY);
        if (v.x != 0 || v.y != 0) return true;
    }
    return !directions_.empty();
}

uint64_t PointerSources::dueNs(uint64_t nextFrameNs) const {
    uint64_t due = ~0ULL;
    for (const Pad& pad : pads_) {
        const Velocity v = stickVelocity(pad.stickX, pad.stickY);
        if (v.x != 0 || v.y != 0) due = std::min(due, nextFrameNs);
        for (size_t b = 0; b < pad.heldSince.size(); ++b)
            if (pad.heldSince[b] != 0 && !pad.fired[b])
                due = std::min(due, pad.heldSince[b] + kHoldToConfirmNs);
    }
    for (const auto& [which, held] : directions_)
        due = std::min(due, held.since + nextStepDue(held.made, held.timing));
    if (const uint64_t t = touch_.dueNs()) due = std::min(due, t);
    return due;
}

void PointerSources::openPad(int deviceIndex) {
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    for (const Pad& pad : pads_)
        if (pad.id == id) {
            SDL_GameControllerClose(c);  // already open: the added event came twice
            return;
        }
    Pad pad;
    pad.controller = c;
    pad.id = id;
    pads_.push_back(pad);
}

void PointerSources::closePad(int instanceId) {
    const auto it =
        std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == instanceId; });
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    const int source = PointerQueue::kPadSource + instanceId;
    for (auto d = directions_.begin(); d != directions_.end();)
        d = d->first.first == source ? directions_.erase(d) : std::next(d);
    // What it held is let go.
    queue_.enqueue(Item::buttonsOf(source, 0));
}

bool PointerSources::padButton(int instanceId, int button, bool down, bool oneButtonChange,
                               PollTake& took) {
    const auto it =
        std::find_if(pads_.begin(), pads_.end(), [&](const Pad& q) { return q.id == instanceId; });
    if (it == pads_.end() || button < 0 || button >= static_cast<int>(PadButton::Count))
        return false;
    Pad& pad = *it;
    const int source = PointerQueue::kPadSource + instanceId;
    const auto b = static_cast<size_t>(button);
    if (down && help_.open()) {
        help_.show(false);  // any button puts the help away, and does nothing else
        return false;
    }
    const PadAction a = padAction(static_cast<PadButton>(button));
    switch (a.kind) {
        case PadAction::MouseButton:
            pad.mask = down ? (pad.mask | a.button) : (pad.mask & ~a.button);
            queue_.enqueue(Item::buttonsOf(source, pad.mask));
            break;
        case PadAction::Step:
            if (down) {
                queue_.enqueue(Item::moveBy({a.dx, a.dy}));
                directions_[{source, button}] = {a.dx, a.dy, kSquareRepeat, nowNs(), 1};
            } else {
                directions_.erase({source, button});
            }
            break;
        case PadAction::CastleNo:
        case PadAction::Key:
            if (!down) {
                pad.heldSince[b] = 0;
            } else if (a.kind == PadAction::CastleNo ? queue_.rightSinceMove() : !a.held) {
                queue_.enqueue(Item::keyPress(a.key, a.nudge));
            } else {
                pad.heldSince[b] = nowNs();
                pad.fired[b] = false;
            }
            break;
        case PadAction::Help:
            if (down) help_.show(true);
            break;
        case PadAction::None:
            break;
    }
    return queue_.runEnds(oneButtonChange, took);
}

void PointerSources::padAxis(int instanceId, int axis, int value) {
    for (Pad& pad : pads_) {
        if (pad.id != instanceId) continue;
        if (axis == SDL_CONTROLLER_AXIS_LEFTX) pad.stickX = value;
        if (axis == SDL_CONTROLLER_AXIS_LEFTY) pad.stickY = value;
    }
}

bool PointerSources::pointerKey(int usage, bool down, bool shift, bool repeat) {
    const PointerKey k = keyboardPointerKey(usage, shift);
    if (k.kind == PointerKey::None) return false;
    if (!down) {
        // Let go whether or not the pointer is still on, so that nothing stays held.
        directions_.erase({PointerQueue::kKeysSource, usage});
        if (k.kind == PointerKey::Button) {
            keysMask_ &= ~k.button;
            queue_.enqueue(Item::buttonsOf(PointerQueue::kKeysSource, keysMask_));
        }
        return keyboardPointer_;
    }
    if (!keyboardPointer_) return false;
    if (repeat) return true;  // held keys repeat by their own timing
    if (k.kind == PointerKey::Move) {
        queue_.enqueue(Item::moveBy({k.dx, k.dy}));
        directions_[{PointerQueue::kKeysSource, usage}] = {
            k.dx, k.dy, k.fine ? kPixelRepeat : kSquareRepeat, nowNs(), 1};
    } else {
        keysMask_ |= k.button;
        queue_.enqueue(Item::buttonsOf(PointerQueue::kKeysSource, keysMask_));
    }
    return true;
}

void PointerSources::setKeyboardPointer(bool on) {
    keyboardPointer_ = on;
    if (!on) {
        for (auto d = directions_.begin(); d != directions_.end();)
            d = d->first.first == PointerQueue::kKeysSource ? directions_.erase(d) : std::next(d);
        if (keysMask_ != 0) {
            keysMask_ = 0;
            queue_.enqueue(Item::buttonsOf(PointerQueue::kKeysSource, 0));
        }
    }
    window_.setTitle(windowTitle(on));
}

void PointerSources::touchEvent(uint32_t type, int64_t finger, float x, float y) {
    if (type == SDL_FINGERDOWN && touchFinger_ < 0) {
        touchFinger_ = finger;
        touchIgnored_ = help_.open();
        if (help_.open()) {
            help_.show(false);
            return;
        }
    }
    if (finger != touchFinger_) return;  // one finger at a time
    if (type == SDL_FINGERUP) touchFinger_ = -1;
    if (touchIgnored_) return;
    const Size win = window_.size();
    const PixelSpot at = window_.spotAt(static_cast<int>(x * static_cast<float>(win.w)),
                                        static_cast<int>(y * static_cast<float>(win.h)));
    const uint64_t now = nowNs();
    const std::vector<TouchGesture::Act> acts = type == SDL_FINGERDOWN     ? touch_.down(now, at)
                                                : type == SDL_FINGERMOTION ? touch_.motion(now, at)
                                                                           : touch_.up(now);
    for (const TouchGesture::Act& a : acts) {
        if (a.kind == TouchGesture::Act::Move)
            queue_.enqueue(Item::moveTo(a.at));
        else
            queue_.enqueue(Item::buttonsOf(PointerQueue::kTouchSource, a.mask));
    }
}

}  // namespace gx
