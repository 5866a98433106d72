// What the program in play has been given, poll by poll, and what undo took back: the timeline an
// undo, a redo or a resume replays. Polls are counted on the timeline of the game in play: from
// the program's start, and after an undo or a redo from the last poll that was kept, as the
// replay brings the program there. No window, no program: plain lists, so that a journal can be
// read into one without running anything.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/replay/script.h"

namespace gx {

// The commands carried out at one poll: the pointer, the buttons, keys and the clock.
struct PollEntry {
    int64_t poll = 0;
    std::vector<ScriptCommand> commands;
    // The board changed after this entry (a drop, a castling, a promotion, a new game): undo
    // takes back from here.
    bool step = false;
    // Names this entry as it stands, in every history of the process: a new entry, or one given
    // another command, gets a new serial; undo and redo move entries with theirs. An entry never
    // changes its place in the list, so a serial found at place i means the first i + 1 entries
    // are those that were there when it was given.
    uint64_t serial = 0;

    bool hasKeyOrButton() const;
    // Nothing but the pointer's motion.
    bool motionOnly() const;
};

class InputHistory {
  public:
    const std::vector<PollEntry>& entries() const { return entries_; }
    // For mending a history read from a file.
    std::vector<PollEntry>& entries() { return entries_; }
    // The poll the timeline has reached: where a replay hands the program on.
    int64_t end() const { return end_; }
    void setEnd(int64_t poll) { end_ = poll; }

    // A command carried out at `poll`, at or after the last entry's. A key or a button is new
    // input: what undo took back can no longer be put back.
    void add(int64_t poll, const ScriptCommand& c);

    // The board changed since the last poll: the last of the first `applied` entries that holds a
    // key or a button brought it (the pointer's motion never changes the board).
    void markStep(size_t applied);
    void clearSteps() { clearSteps(0); }
    // The steps marked on the timeline.
    int steps() const;
    // The poll of the last step, where an undo begins; nothing when no step has been made.
    std::optional<int64_t> lastStep() const;

    // Takes back the entries from poll `from` on (to be put back by redo); the timeline then
    // ends at the last entry kept. False, changing nothing, when there is no such entry.
    bool undo(int64_t from);
    // Puts back what the last undo took back, in place of anything since (the pointer's motion:
    // any key or button would have ended redo). False when there is nothing to put back.
    bool redo();
    bool canRedo() const { return !taken_.empty(); }

    // Do the first `count` entries, the last of them `serial`, still stand at the start of the
    // timeline?
    bool holds(size_t count, uint64_t serial) const {
        return count == 0 || (count <= entries_.size() && entries_[count - 1].serial == serial);
    }
    // Clears the steps marked from entry `from` on (a replay marks them again).
    void clearSteps(size_t from);

  private:
    std::vector<PollEntry> entries_;
    int64_t end_ = 0;
    // What each undo took back, the last one on top, and how many entries it kept. Whichever
    // part is shorter is moved: the entries taken, or (`whole`) the ones kept, out of the list
    // that is then put aside whole with their places left empty. So undo and redo cost what
    // the shorter part holds, and an undo from the start, however long the game, nothing.
    struct Taken {
        size_t kept;
        std::vector<PollEntry> entries;
        bool whole = false;
    };
    std::vector<Taken> taken_;
};

}  // namespace gx
