#include "host/replay/replayer.h"

#include <algorithm>
#include <limits>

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
    fold(c);
}

void Replayer::fold(const ScriptCommand& c) {
    switch (c.kind) {
        case ScriptCommand::Kind::Move:
            state_.x = c.x / 2;
            state_.y = c.y;
            break;
        case ScriptCommand::Kind::Down:
            state_.buttons |= c.buttons;
            break;
        case ScriptCommand::Kind::Up:
            state_.buttons = 0;
            break;
        case ScriptCommand::Kind::Clock:
            state_.clock = c.time;
            break;
        default:
            break;
    }
}

// A pass that begins with a step under way, the board differing from the last poll's or a new
// game slid in since, is a checkpoint: the board changes only after a pass's last poll, so each
// step has one.
void Replayer::passBegins() {
    if (!copy_ || !probe_) return;
    if (frames_ == 0 && !(haveDigest_ && probe_() != digest_)) return;
    Place p = place();
    const auto before = [](const Place& a, const Place& b) {
        return a.given < b.given || (a.given == b.given && a.poll < b.poll);
    };
    // Once nothing can be put back, a checkpoint the timeline no longer leads to never counts.
    if (!history_.canRedo())
        std::erase_if(checkpoints_, [&](const std::unique_ptr<Checkpoint>& c) {
            return !history_.holds(c->place.given, c->place.lastSerial);
        });
    auto at = std::lower_bound(
        checkpoints_.begin(), checkpoints_.end(), p,
        [&](const std::unique_ptr<Checkpoint>& c, const Place& q) { return before(c->place, q); });
    // A replay passing a checkpoint, or starting from one, finds it held.
    for (auto it = at; it != checkpoints_.end() && !before(p, (*it)->place); ++it)
        if ((*it)->place.lastSerial == p.lastSerial) return;
    auto c = std::make_unique<Checkpoint>(Checkpoint{std::move(p), pc_.save(), copy_()});
    at = checkpoints_.insert(at, std::move(c));
    thin(static_cast<size_t>(at - checkpoints_.begin()));
}

Replayer::Place Replayer::place() const {
    const std::vector<PollEntry>& entries = history_.entries();
    Place p;
    if (replaying_) {
        p.given = next_;
        p.poll = poll_ + (scheduled_ - dueIn_);
    } else {
        p.given = entries.size();
        p.poll = poll_;
    }
    p.lastSerial = p.given > 0 ? entries[p.given - 1].serial : 0;
    p.state = state_;
    p.digest = digest_;
    p.haveDigest = haveDigest_;
    p.frames = frames_;
    return p;
}

// A replay from a checkpoint costs about the entries between it and where the replay is to
// end. The checkpoints of the last kDenseCheckpoints steps behind the program's place are kept,
// so that undo after undo starts close by, and the program's start, which a replay from
// power-on would have to make again; of the others, the one dropped is the one whose loss leaves
// the smallest gap for its distance from the place, so that the gaps grow with the distance
// and a few checkpoints reach far back (or, after an undo, forward, for redo).
void Replayer::thin(size_t current) {
    while (checkpoints_.size() > kCheckpoints) {
        const size_t n = checkpoints_.size();
        const auto given = [&](size_t i) { return checkpoints_[i]->place.given; };
        const size_t here = given(current);
        size_t drop = n;
        double least = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < n; ++i) {
            if (i == current || given(i) == 0 || (i < current && current - i <= kDenseCheckpoints))
                continue;
            const size_t from = i > 0 ? given(i - 1) : 0;
            const size_t to = i + 1 < n ? given(i + 1) : given(i);
            const size_t distance = given(i) > here ? given(i) - here : here - given(i);
            const double score =
                static_cast<double>(to - from) / static_cast<double>(std::max<size_t>(distance, 1));
            if (score < least) {
                least = score;
                drop = i;
            }
        }
        if (drop == n) return;
        checkpoints_.erase(checkpoints_.begin() + static_cast<ptrdiff_t>(drop));
        if (drop < current) --current;
    }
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

std::shared_ptr<const void> Replayer::beginReplay() {
    pc_.files.hold(true);
    pc_.fm.setSilent(true);
    pc_.quietConsole(true);
    replaying_ = true;
    const Checkpoint* from = nullptr;
    for (auto it = checkpoints_.rbegin(); it != checkpoints_.rend() && !from; ++it) {
        const Place& p = (*it)->place;
        if (history_.holds(p.given, p.lastSerial) && p.poll <= history_.end()) from = it->get();
    }
    if (!from) {
        pc_.reset();
        next_ = 0;
        poll_ = 0;
        state_ = {};
        frames_ = 0;
        history_.clearSteps();
        schedule();
        return nullptr;
    }
    pc_.restore(from->pc);
    const Place& p = from->place;
    poll_ = p.poll;
    next_ = p.given;
    state_ = p.state;
    digest_ = p.digest;
    haveDigest_ = p.haveDigest;
    frames_ = p.frames;
    // What the live host wrote down after the checkpoint for a poll before it (the window's
    // clock, noted once something else changes) the program had already been given.
    const std::vector<PollEntry>& entries = history_.entries();
    for (; next_ < entries.size() && entries[next_].poll <= poll_; ++next_)
        for (const ScriptCommand& c : entries[next_].commands) fold(c);
    // The clock as a replay from power-on would have left it: at the last time given, or where
    // it stands when none was.
    if (state_.clock) pc_.virtualClock.set(*state_.clock);
    // The steps marked before the checkpoint stand, the replay marks those after it again. Only
    // the step the checkpoint was made for marks an entry before it (the last with a key or a
    // button), and it comes again at the replay's first poll.
    history_.clearSteps(p.given);
    schedule();
    return from->program;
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
    scheduled_ = dueIn_;
}

void Replayer::apply(const PollEntry& e) {
    for (const ScriptCommand& c : e.commands) {
        int buttons = state_.buttons;
        giveInput(c, pc_.keyboard, pc_.mouse, pc_.virtualClock, buttons);
        fold(c);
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
