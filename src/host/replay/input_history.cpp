/*
 * Keeps the commands given to the program as a list of entries sorted by poll, and moves the
 * list's tail to and from a stack of undone parts. New commands go on the end, undo cuts at a poll
 * found by binary search, and redo joins the top part on again. add, undo and redo each bring end_
 * up to date, so a caller can go on counting from there.
 */
#include "host/replay/input_history.h"

#include <algorithm>
#include <atomic>

namespace gx {

bool PollEntry::hasKeyOrButton() const {
    return std::any_of(commands.begin(), commands.end(), isKeyOrButton);
}

bool PollEntry::motionOnly() const {
    return std::all_of(commands.begin(), commands.end(),
                       [](const ScriptCommand& c) { return c.kind == ScriptCommand::Kind::Move; });
}

namespace {

// Counting starts at 1, so 0, the value in an entry not yet given a serial, names none.
uint64_t newSerial() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

void InputHistory::add(int64_t poll, const ScriptCommand& c) {
    if (isKeyOrButton(c)) taken_.clear();
    // Commands at the same poll share one entry: two at poll 40 give one entry with two commands
    // and the serial of the second.
    if (entries_.empty() || entries_.back().poll != poll) entries_.push_back({poll, {}, false});
    entries_.back().commands.push_back(c);
    entries_.back().serial = newSerial();
    end_ = std::max(end_, poll);
}

void InputHistory::markStep(size_t applied) {
    for (size_t i = std::min(applied, entries_.size()); i-- > 0;) {
        if (entries_[i].hasKeyOrButton()) {
            entries_[i].step = true;
            return;
        }
    }
}

void InputHistory::clearSteps(size_t from) {
    for (size_t i = from; i < entries_.size(); ++i) entries_[i].step = false;
}

int InputHistory::steps() const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const PollEntry& e) { return e.step; }));
}

std::optional<int64_t> InputHistory::lastStep() const {
    for (size_t i = entries_.size(); i-- > 0;)
        if (entries_[i].step) return entries_[i].poll;
    return std::nullopt;
}

bool InputHistory::undo(int64_t from) {
    const auto cut = std::lower_bound(entries_.begin(), entries_.end(), from,
                                      [](const PollEntry& e, int64_t p) { return e.poll < p; });
    if (cut == entries_.end()) return false;
    const auto kept = static_cast<size_t>(cut - entries_.begin());
    Taken t{kept, {}};
    // With 10 entries and a cut at index 3, 3 stay and 7 go: the whole list is put aside and the 3
    // are moved back out of it. With a cut at 8, the 2 at the end are moved instead.
    if (kept < entries_.size() - kept) {
        t.whole = true;
        t.entries = std::move(entries_);
        entries_.clear();
        entries_.assign(std::make_move_iterator(t.entries.begin()),
                        std::make_move_iterator(t.entries.begin() + static_cast<ptrdiff_t>(kept)));
    } else {
        t.entries.assign(std::make_move_iterator(cut), std::make_move_iterator(entries_.end()));
        entries_.erase(cut, entries_.end());
    }
    taken_.push_back(std::move(t));
    end_ = entries_.empty() ? 0 : entries_.back().poll;
    return true;
}

bool InputHistory::redo() {
    if (taken_.empty()) return false;
    Taken t = std::move(taken_.back());
    taken_.pop_back();
    // Whatever came since the undo stands after the entries it kept.
    entries_.resize(std::min(entries_.size(), t.kept));
    if (t.whole && entries_.size() == t.kept) {
        std::move(entries_.begin(), entries_.end(), t.entries.begin());
        entries_ = std::move(t.entries);
    } else {
        // A list put aside whole begins with the emptied places of the kept entries, which must be
        // skipped here.
        const auto taken = t.entries.begin() + static_cast<ptrdiff_t>(t.whole ? t.kept : 0);
        entries_.insert(entries_.end(), std::make_move_iterator(taken),
                        std::make_move_iterator(t.entries.end()));
    }
    end_ = entries_.empty() ? 0 : entries_.back().poll;
    return true;
}

}  // namespace gx
