// The window's part in undo, resume and watching: the clock the program reads, set at each poll;
// the keys that take a move back and put it back; the program's input withheld while a session
// is watched; and a new program, replayed on the same machine, handed the window's input.
#include <SDL.h>

#include "host/window_impl.h"

namespace gx {

void WindowHost::Impl::setClockNow(TimeOfDay& now) {
    if (!clock) return;
    now = SystemClock().now();
    clock->set(now);
}

void WindowHost::setClock(VirtualClock* clock) {
    impl_->clock = clock;
    TimeOfDay now;
    impl_->setClockNow(now);
}

void WindowHost::setUndoRedo(std::function<void()> undo, std::function<void()> redo) {
    impl_->undo = std::move(undo);
    impl_->redo = std::move(redo);
}

void WindowHost::watch(std::function<void(const std::string&)> watcher) {
    impl_->watcher = std::move(watcher);
}

void WindowHost::handBack() {
    Impl& h = *impl_;
    if (h.spot.x >= 0) h.mouse.hostMotion(h.spot.x, h.spot.y);
    h.mouse.hostButtons(h.buttons);
    // The replay drew a whole new screen: it shows at the next poll, without waiting for a beat.
    h.answerDue = true;
}

}  // namespace gx
