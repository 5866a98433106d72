// The SDL2 window. The program polls the keyboard in tight loops and never sleeps; every poll
// comes here, and this is where its waiting time goes: the window takes in its events, presents
// the frame when it has changed and a refresh is due, and otherwise sleeps until the next frame
// or the next input event. It also keeps the keys of its own (Alt+Enter, F12's screenshot) and
// hands every poll to the session recorder of --record. This file holds the polls and the waits;
// window_impl.h names the files that keep the other parts.
#include "host/window_host.h"

#include <SDL.h>

#include <algorithm>

#include "host/session_recorder.h"
#include "host/window_impl.h"

namespace gx {
namespace {

// While nothing changes the program still runs about ten passes a second, so that a timed
// title message runs out; input wakes it at once.
constexpr uint64_t kIdleWakeNs = 100'000'000;

}  // namespace

// Sleeps in the event wait until `deadline`, taking in events as they come. With `endOnInput`
// a key or a button change ends the wait. A moved pointer or a window that needs drawing brings
// the deadline forward to the next frame, and the rest of the wait is slept through: a moving
// mouse sends hundreds of events a second, none of them can show before that frame, and waking
// for each would cost more than all the rest of the program. What came meanwhile is taken in
// when the frame is due, so a click is still noticed within that frame.
WindowHost::Impl::Pumped WindowHost::Impl::waitUntil(uint64_t deadline, bool endOnInput) {
    Pumped got;
    for (uint64_t now = nowNs(); now < deadline; now = nowNs()) {
        // A held button or direction, or a finger, may have something to do sooner: the pump
        // carries it out.
        const uint64_t wake = std::min(deadline, inputsDueNs());
        if (wake > now && !sleepForEvent(wake - now) && wake == deadline) break;
        Pumped p = pump(endOnInput);
        if (p.changed && !p.input) {
            deadline = std::min(deadline, nextFrameNs);
            now = nowNs();
            if (now < deadline) SDL_Delay(static_cast<Uint32>(waitMs(deadline - now)));
            const Pumped late = pump(endOnInput, now);
            p.input = late.input;
            p.held = late.held;
        }
        got.changed |= p.changed;
        if (p.held) {
            got.held = true;
            break;
        }
        if (p.input && endOnInput) {
            got.input = true;
            break;
        }
    }
    return got;
}

WindowHost::WindowHost(const WindowSettings& settings, Screen& screen, Keyboard& keyboard,
                       MouseDriver& mouse, FmPorts& fm)
    : impl_(std::make_unique<Impl>(settings, screen, keyboard, mouse, fm)) {}

WindowHost::~WindowHost() = default;

void WindowHost::poll() {
    impl_->pollOnce();
    impl_->returnedNs = nowNs();
    TimeOfDay now;
    impl_->setClockNow(now);
    // A poll that ends the program (by throwing) never returns to it, and is not recorded.
    if (impl_->recorder)
        impl_->recorder->endPoll(impl_->spot.x, impl_->spot.y, impl_->buttons,
                                 impl_->clock ? &now : nullptr);
}

void WindowHost::setRecorder(SessionRecorder* recorder) {
    impl_->recorder = recorder;
}

void WindowHost::Impl::pollOnce() {
    // What came while the program ran its pass is taken in first.
    ++polls;
    const Pumped p = pump(true, returnedNs);
    keepBusClock();
    // A key or a button goes to the program at once, and the frame with its answer is shown
    // at the next poll, when the program has drawn it, without waiting for the beat. A press
    // held back waits for polls, so the program gets them without a sleep between.
    if (p.input || p.held) {
        answerDue |= p.input;
        return;
    }
    if (answerDue) {
        answerDue = false;
        if (frameChanged()) {
            present();
            return;
        }
    }
    Pumped w;
    if (pointerMoving) {
        // The pointer moved in the last frame and is likely still on its way: its next moves
        // are taken in when the next frame is due, with one wake a frame for all of them.
        const uint64_t from = nowNs();
        if (from < nextFrameNs) SDL_Delay(static_cast<Uint32>(waitMs(nextFrameNs - from)));
        w = pump(true, from);
    } else {
        // Something to show waits for the next frame; nothing at all, for the idle wake.
        const uint64_t deadline =
            p.changed || frameChanged() || pointerDriven() ? nextFrameNs : nowNs() + kIdleWakeNs;
        w = waitUntil(deadline, true);
    }
    keepBusClock();
    pointerMoving = p.changed || w.changed;
    if (w.input || w.held) {
        answerDue |= w.input;
        return;
    }
    if (nowNs() < nextFrameNs) return;
    if (frameChanged())
        present();
    else if (p.changed || w.changed || pointerDriven())
        takeBeat();  // a moved pointer that the frame does not show: still one pass a frame
}

void WindowHost::animationFrame() {
    Impl& h = *impl_;
    h.pump(false);
    h.keepBusClock();
    h.waitUntil(h.nextFrameNs, false);
    h.present();
    h.returnedNs = nowNs();
}

void WindowHost::waitForKeyOrClose() {
    Impl& h = *impl_;
    // The report shows at once, whatever the help was showing.
    h.showHelp(false);
    // Only a key pressed from now on counts: drop the key events already waiting.
    h.dropWaitingKeys();
    h.present();
    for (;;) {
        const uint64_t wait =
            h.frameChanged() ? h.nextFrameNs - std::min(h.nextFrameNs, nowNs()) : kIdleWakeNs * 10;
        h.sleepForEvent(wait);
        if (h.reportEnded()) return;
        if (nowNs() >= h.nextFrameNs && h.frameChanged()) h.present();
    }
}

}  // namespace gx
