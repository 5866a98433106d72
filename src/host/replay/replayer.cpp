#include "host/replay/replayer.h"

namespace gx {

void giveInput(const ScriptCommand& c, Keyboard& keyboard, MouseDriver& mouse, VirtualClock& clock,
               int& buttons) {
    switch (c.kind) {
        case ScriptCommand::Kind::Move:
            // The host reports whole pixels, two driver units each: an odd X stands for the
            // pixel it falls in.
            mouse.hostMotion(c.x / 2, c.y);
            break;
        case ScriptCommand::Kind::Down:
            buttons |= c.buttons;
            mouse.hostButtons(buttons);
            break;
        case ScriptCommand::Kind::Up:
            buttons = 0;
            mouse.hostButtons(0);
            break;
        case ScriptCommand::Kind::Key:
            keyboard.push(c.key);
            break;
        case ScriptCommand::Kind::Clock:
            clock.set(c.time);
            break;
        default:
            break;
    }
}

Replayer::Replayer(Pc& pc) : pc_(pc) {}

void Replayer::setLive(Pacer& live, std::function<void(const InputState&)> takeOver) {
    live_ = &live;
    takeOver_ = std::move(takeOver);
}

void Replayer::poll() {
    noteBoard();
    if (replaying_) {
        if (replayPoll()) return;
        handOver();
    }
    ++poll_;
    if (live_) live_->poll();
}

void Replayer::animationFrame() {
    ++frames_;
    if (!replaying_ && live_) live_->animationFrame();
}

// The board is read at every poll: when it differs from the last poll's, or a new game has slid
// in since, the input that brought it about is a step.
void Replayer::noteBoard() {
    if (!probe_) return;
    const uint64_t digest = probe_();
    if (haveDigest_ && (digest != digest_ || frames_ > 0)) {
        history_.markStep(replaying_ ? next_ : history_.entries().size());
        if (!replaying_) stepMade();
    }
    digest_ = digest;
    haveDigest_ = true;
    frames_ = 0;
}

void Replayer::stepMade() {
    if (stepHeard_) stepHeard_(history_.steps(), position_ ? position_() : std::string());
}

void Replayer::addInput(const ScriptCommand& c, int64_t ago) {
    history_.add(poll_ - ago, c);
}

void Replayer::undo() {
    const auto from = history_.lastStep();
    if (!from) return;
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Undo;
    c.from = *from;
    if (editHeard_) editHeard_(c);
    history_.undo(*from);
    editing_ = true;
    throw RestartRequest{};
}

void Replayer::redo() {
    if (!history_.canRedo()) return;
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Redo;
    if (editHeard_) editHeard_(c);
    history_.redo();
    editing_ = true;
    throw RestartRequest{};
}

void Replayer::undoFrom(int64_t from) {
    if (!history_.undo(from)) return;
    editing_ = true;
    throw RestartRequest{};
}

void Replayer::redoLine() {
    if (!history_.redo()) return;
    editing_ = true;
    throw RestartRequest{};
}

void Replayer::beginReplay() {
    pc_.reset();
    pc_.files.hold(true);
    pc_.fm.setSilent(true);
    pc_.quietConsole(true);
    replaying_ = true;
    next_ = 0;
    poll_ = 0;
    state_ = {};
    frames_ = 0;
    history_.clearSteps();
    schedule();
}

void Replayer::endReplay() {
    if (!replaying_) return;
    replaying_ = false;
    pc_.files.hold(false);
    pc_.fm.setSilent(false);
    pc_.quietConsole(false);
}

void Replayer::handOver() {
    endReplay();
    poll_ = history_.end();
    if (takeOver_) takeOver_(state_);
    // An undo or a redo has changed the board as a move does; a resume has not.
    if (editing_) stepMade();
    editing_ = false;
}

// A gap of polls without input changes nothing but the count of the title's refreshes once the
// program has settled into one of its waits, and each wait then runs the same pass at every poll
// (the event wait, the castling question) or the same two (the drain while a button is held).
// An input settles within four polls, and the title's message times out after three refreshes,
// which every poll makes but those of a drain with a button held, which makes one every other
// poll; so a long gap is cut to four polls, or six while a button is held, keeping its count odd
// or even. Keys still waiting in the buffer are read one a poll, wherever the program stands
// then, so a gap with keys in the buffer is given in full.
int64_t Replayer::pollsFor(int64_t gap) const {
    const int64_t kept = state_.buttons != 0 ? kKeptIdlePollsHeld : kKeptIdlePolls;
    if (everyPoll_ || gap <= kept || pc_.keyboard.waiting() > 1) return gap;
    return kept + ((gap - kept) & 1);
}

void Replayer::schedule() {
    const std::vector<PollEntry>& entries = history_.entries();
    toEnd_ = next_ == entries.size();
    if (!toEnd_) {
        dueIn_ = pollsFor(entries[next_].poll - poll_);
    } else {
        // The rest of the timeline passes, then the next poll is the live host's.
        const int64_t rest = history_.end() - poll_;
        dueIn_ = (rest > 0 ? pollsFor(rest) : 0) + 1;
    }
}

void Replayer::apply(const PollEntry& e) {
    for (const ScriptCommand& c : e.commands) {
        giveInput(c, pc_.keyboard, pc_.mouse, pc_.virtualClock, state_.buttons);
        if (c.kind == ScriptCommand::Kind::Move) {
            state_.x = c.x / 2;
            state_.y = c.y;
        } else if (c.kind == ScriptCommand::Kind::Clock) {
            state_.clock = c.time;
        }
    }
}

bool Replayer::replayPoll() {
    ++replayedPolls_;
    if (dueIn_ > 1) {
        --dueIn_;
        return true;
    }
    if (toEnd_) {
        --replayedPolls_;
        return false;
    }
    const std::vector<PollEntry>& entries = history_.entries();
    const PollEntry& e = entries[next_++];
    apply(e);
    poll_ = e.poll;
    // A run of the pointer's moves between two other inputs, no button held: the program waits
    // for a key or a button, and every move ends its event wait alike and starts the next from
    // the new place; so after the run's first two moves (the first may end the drain of the input
    // before, the second may come at the drain's last poll, which reads no place) only the last
    // counts, where the pointer then stands. Not while a button is held: the drain then reads the
    // driver every other poll and keeps the place it read, which the release is compared with.
    // Nor while a key waits in the buffer, to be read at this poll or a later one: it ends a
    // wait where the pointer then is, and a command starts a drain that the next move ends.
    if (!everyPoll_ && next_ >= 2 && e.motionOnly() && entries[next_ - 2].motionOnly() &&
        state_.buttons == 0 && pc_.keyboard.waiting() == 0) {
        while (next_ + 1 < entries.size() && entries[next_].motionOnly() &&
               entries[next_ + 1].motionOnly())
            ++next_;
    }
    schedule();
    return true;
}

}  // namespace gx
