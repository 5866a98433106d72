#include "host/input/pointer_queue.h"

#include <algorithm>

#include "machine/screen.h"

namespace gx {
namespace {

// A pixel aside: right, or left at the picture's right edge.
PixelSpot nudged(PixelSpot at) {
    return {at.x < Screen::kWidth - 1 ? at.x + 1 : at.x - 1, at.y};
}

PixelSpot clampToPicture(PixelSpot at) {
    return {std::clamp(at.x, 0, Screen::kWidth - 1), std::clamp(at.y, 0, Screen::kHeight - 1)};
}

}  // namespace

PointerQueue::Item PointerQueue::Item::moveBy(PixelSpot by) {
    Item q;
    q.at = by;
    return q;
}

PointerQueue::Item PointerQueue::Item::moveTo(PixelSpot at) {
    Item q;
    q.kind = MoveTo;
    q.at = at;
    return q;
}

PointerQueue::Item PointerQueue::Item::buttonsOf(int source, int mask) {
    Item q;
    q.kind = Buttons;
    q.source = source;
    q.mask = mask;
    return q;
}

PointerQueue::Item PointerQueue::Item::keyPress(std::string key, bool nudge) {
    Item q;
    q.kind = Key;
    q.key = std::move(key);
    q.nudge = nudge;
    return q;
}

PixelSpot PointerQueue::pointerSpot() const {
    if (spot_.x >= 0) return spot_;
    return {mouse_.pointerPixelX(), mouse_.pointerPixelY()};
}

void PointerQueue::moveTo(PixelSpot at, PollTake& took) {
    at = clampToPicture(at);
    if (at == spot_) return;
    spot_ = at;
    if (!watching_) mouse_.hostMotion(at.x, at.y);  // while a session is watched, it moves nothing
    rightSinceMove_ = false;
    heard("move");
    took.changed = true;
}

void PointerQueue::queuedMove(PixelSpot at, PollTake& took) {
    const PixelSpot before = spot_;
    moveTo(at, took);
    if (spot_ == before) return;
    queueMoved_ = true;
    movedPoll_ = polls_;
}

bool PointerQueue::mouseButton(int bit, bool down, PollTake& took) {
    int& mine = heldBy_[kMouseSource];
    mine = down ? (mine | bit) : (mine & ~bit);
    return applyButtons(took);
}

bool PointerQueue::pressMustWait() const {
    return released_ && polls_ < releasePoll_ + kPollsAfterRelease;
}

void PointerQueue::giveKey(std::string key, PollTake& took) {
    if (keyOut_) keyOut_(std::move(key));
    took.input = true;
}

bool PointerQueue::applyButtons(PollTake& took) {
    int now = 0;
    for (const auto& [source, mask] : heldBy_) now |= mask;
    if (now == buttons_) return false;
    const int pressed = now & ~buttons_;
    const bool let = (buttons_ & ~now) != 0;
    buttons_ = now;
    mouse_.hostButtons(buttons_);
    // A press shows (a pick-up, a drop); a release is only the drain's end.
    if (pressed) heard("button");
    if (pressed & 2) rightSinceMove_ = true;
    if (let) {
        released_ = true;
        releasePoll_ = polls_;
    }
    took.input = true;
    return true;
}

void PointerQueue::enqueue(Item item) {
    // The stick's steps run together while they wait.
    if (item.kind == Item::MoveBy && !queue_.empty() && queue_.back().kind == Item::MoveBy) {
        queue_.back().at.x += item.at.x;
        queue_.back().at.y += item.at.y;
        return;
    }
    queue_.push_back(std::move(item));
}

PointerQueue::Outcome PointerQueue::run(bool oneButtonChange, PollTake& took) {
    while (!queue_.empty()) {
        Item& q = queue_.front();
        switch (q.kind) {
            case Item::MoveBy: {
                const PixelSpot from = pointerSpot();
                queuedMove({from.x + q.at.x, from.y + q.at.y}, took);
                break;
            }
            case Item::MoveTo:
                queuedMove(q.at, took);
                break;
            case Item::Buttons: {
                int now = q.mask;
                for (const auto& [source, mask] : heldBy_)
                    if (source != q.source) now |= mask;
                const bool press = (now & ~buttons_) != 0;
                const bool justMoved = queueMoved_ && polls_ < movedPoll_ + kPollsAfterRelease;
                if (oneButtonChange && press && (pressMustWait() || justMoved))
                    return Outcome::Waiting;
                heldBy_[q.source] = q.mask;
                queue_.pop_front();
                queuedPoll_ = polls_;
                if (applyButtons(took) && oneButtonChange) return Outcome::Changed;
                continue;
            }
            case Item::Key:
                if (keysBlocked_) break;  // the program gets no key while the help shows
                // A person moves the mouse a little before a key command, since the program
                // takes no key after a click or a key until the pointer has moved: a pixel aside
                // and back, each at a poll of its own that the program reads the driver at, then
                // the key.
                if (q.nudge && q.phase > 0 && polls_ < queuedPoll_ + kPollsAfterRelease)
                    return oneButtonChange ? Outcome::Waiting : Outcome::Done;
                if (q.nudge && q.phase < 2) {
                    if (q.phase == 0) {
                        q.at = pointerSpot();  // where the pointer comes back to
                        moveTo(nudged(q.at), took);
                    } else if (spot_ == nudged(q.at)) {
                        moveTo(q.at, took);  // unless it has been moved on meanwhile
                    }
                    ++q.phase;
                    queuedPoll_ = polls_;
                    continue;
                }
                giveKey(std::move(q.key), took);
                break;
        }
        queue_.pop_front();
        queuedPoll_ = polls_;
    }
    return Outcome::Done;
}

bool PointerQueue::ends(Outcome o, bool oneButtonChange, PollTake& took) {
    if (!oneButtonChange) return false;
    if (o == Outcome::Waiting) took.held = true;
    return o != Outcome::Done;
}

void PointerQueue::handToDriver() {
    if (spot_.x >= 0) mouse_.hostMotion(spot_.x, spot_.y);
    mouse_.hostButtons(buttons_);
}

}  // namespace gx
