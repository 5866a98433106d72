#include "host/picture/poll_policy.h"

namespace gx {

uint64_t PollHost::idleWakeNs(uint64_t nowNs) {
    return nowNs + PollPolicy::kIdleWakeNs;
}

void PollPolicy::takeBeat(uint64_t now) {
    if (now >= nextFrameNs_ && now - nextFrameNs_ < periodNs_)
        nextFrameNs_ += periodNs_;
    else
        nextFrameNs_ = now + periodNs_;
}

void PollPolicy::show(PollHost& host) {
    quietPolls_ = 0;
    host.present();
    takeBeat(host.nowNs());
}

void PollPolicy::poll(PollHost& host) {
    // What came while the program ran its pass is taken in first.
    const PollTake p = host.take(true, returnedNs_);
    host.keepSound();
    auto returnToProgram = [&] { returnedNs_ = host.nowNs(); };
    // A key or a button goes to the program at once, and the frame with its answer is shown at
    // the next poll, when the program has drawn it. A press held back waits for polls, so the
    // program gets them without a sleep between.
    if (p.input || p.held || p.changed) quietPolls_ = 0;
    if (p.input || p.held) {
        answerDue_ |= p.input;
        return returnToProgram();
    }
    if (answerDue_) {
        answerDue_ = false;
        if (host.frameChanged()) {
            show(host);
            return returnToProgram();
        }
    }
    PollTake w;
    if (pointerMoving_) {
        w = host.waitForFrame(nextFrameNs_);
    } else {
        // Something to show waits for the next frame; nothing at all, for the idle wake.
        const bool toShow = p.changed || host.frameChanged() || host.pointerDriven();
        uint64_t deadline = nextFrameNs_;
        if (!toShow) {
            const uint64_t now = host.nowNs();
            deadline = host.idleWakeNs(now);
            if (deadline > now + kIdleWakeNs && quietPolls_ < kSettlePolls) {
                ++quietPolls_;
                return returnToProgram();
            }
        }
        w = host.waitUntil(deadline, nextFrameNs_, true);
        // Woken by its deadline alone: the clock's new second, whose passes come at once.
        if (!toShow) quietPolls_ = 0;
    }
    host.keepSound();
    pointerMoving_ = p.changed || w.changed;
    if (w.input || w.held) {
        answerDue_ |= w.input;
        return returnToProgram();
    }
    if (host.nowNs() >= nextFrameNs_) {
        if (host.frameChanged())
            show(host);
        else if (p.changed || w.changed || host.pointerDriven())
            takeBeat(host.nowNs());  // a moved pointer the frame does not show: one pass a frame
    }
    returnToProgram();
}

void PollPolicy::animationFrame(PollHost& host) {
    host.take(false, 0);
    host.keepSound();
    host.waitUntil(nextFrameNs_, nextFrameNs_, false);
    show(host);
    returnedNs_ = host.nowNs();
}

}  // namespace gx
