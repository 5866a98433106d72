// Undo, redo and resume, by replay. The program's course depends only on what it finds at its
// polls, so the game in play is its history of inputs: to take a move back, the program is
// started again on the same PC and given that history without the move, unpaced, silent and
// unseen, until it stands where it stood before the move; then the live host (the window, or the
// headless runner's script) takes its polls over again.
//
// The replayer sits between the PC and the live host as the PC's pacer. It counts the polls,
// keeps the history (fed by the live host: the window's recorder or the script), marks where the
// board changed, and during a replay answers the polls itself.
//
// So that a replay need not start at power-on, the replayer keeps checkpoints: at the start of
// the pass after each step (live or replayed) a copy of the program, of the PC's devices and of
// its own place on the timeline. A replay starts from the latest checkpoint the timeline still
// leads to, or from power-on when there is none. The copies are few: those of the last steps,
// and ever fewer further away (see thin()).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/replay/input_history.h"
#include "host/replay/script.h"
#include "machine/clock.h"
#include "machine/errors.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/pacer.h"
#include "machine/pc.h"

namespace gx {

// Gives the program an input command of a script: the pointer's place, the buttons (`buttons`
// holds those down: "down" adds, "up" lets go of all), a key, the clock's time. Other commands
// are not input and change nothing.
void giveInput(const ScriptCommand& c, Keyboard& keyboard, MouseDriver& mouse, VirtualClock& clock,
               int& buttons);

class Replayer : public Pacer {
  public:
    // The polls of a gap longer than this, without input, are cut to this many (or one more, to
    // keep the gap's odd or even count); more while a button is held: see pollsFor().
    static constexpr int64_t kKeptIdlePolls = 4;
    static constexpr int64_t kKeptIdlePollsHeld = 6;

    explicit Replayer(Pc& pc);

    // The host that plays live, and what it is told when it takes the program over from a
    // replay: what the replay gave it last.
    void setLive(Pacer& live, std::function<void(const InputState&)> takeOver);
    // A fingerprint of the board (and anything else undo counts as a step), read at every poll.
    // Without one no step is ever marked and undo does nothing.
    // `position` gives the board as text for whoever hears of the steps.
    void setBoardProbe(std::function<uint64_t()> probe,
                       std::function<std::string()> position = nullptr) {
        probe_ = std::move(probe);
        position_ = std::move(position);
    }
    // Told when the player's input (a move, a new game, an undo or a redo) has changed the board,
    // once the program stands where that change leaves it, with the steps the game in play has
    // and the position.
    void setStepHeard(std::function<void(int steps, const std::string& position)> heard) {
        stepHeard_ = std::move(heard);
    }
    // Where undo and redo are written down (the journal, --record).
    void setEditHeard(std::function<void(const ScriptCommand&)> heard) {
        editHeard_ = std::move(heard);
    }

    // How the program in play is copied, for a checkpoint (a copy the caller's type only knows,
    // to be run on with its resumeAtPass()). Without one no checkpoint is taken.
    void setProgramCopier(std::function<std::shared_ptr<const void>()> copy) {
        copy_ = std::move(copy);
    }

    void poll() override;
    void animationFrame() override;
    void passBegins() override;

    // ---- the live host's side ----
    // A command carried out for the program `ago` polls before the current one.
    void addInput(const ScriptCommand& c, int64_t ago = 0);
    // Ctrl+Z: takes back the inputs from the last step on (throws RestartRequest); nothing
    // happens when no step has been made.
    void undo();
    // Ctrl+Y: puts back what the last undo took (throws RestartRequest); nothing happens when
    // there is nothing to put back.
    void redo();
    // A script's "undo FROM" and "redo" lines: as the session that wrote them did.
    void undoFrom(int64_t from);
    void redoLine();

    // ---- main's side ----
    InputHistory& history() { return history_; }
    // The files held, the sound silent and the console quiet, and the PC where the replay
    // starts: the latest checkpoint the timeline leads to, or every device at power-on. The
    // program run next on the PC is given the rest of the history at its polls, then handed to
    // the live host. Returns the copy of the program to run on from the top of its pass, or
    // null: a new program, from power-on.
    std::shared_ptr<const void> beginReplay();
    // Ends a replay where it stands (the program stopped during one).
    void endReplay();
    bool replaying() const { return replaying_; }
    // The poll of the timeline the program is at.
    int64_t pollNumber() const { return poll_; }
    // The polls the replays answered, all told (for the benchmark and tests).
    int64_t replayedPolls() const { return replayedPolls_; }
    // The checkpoints held (for the benchmark and tests).
    size_t checkpoints() const { return checkpoints_.size(); }

    // At most this many checkpoints are held; the steps nearest behind the program's place keep
    // theirs, each.
    static constexpr size_t kCheckpoints = 24;
    static constexpr size_t kDenseCheckpoints = 8;

    // For tests: replay every poll of every gap (no cutting, no merging of motion).
    void replayEveryPoll(bool every) { everyPoll_ = every; }

  private:
    // Where the replayer stands on the timeline at the start of a pass.
    struct Place {
        // The poll; in a replay that cuts still spells, the polls answered since the last entry
        // are counted as the timeline's.
        int64_t poll = 0;
        size_t given = 0;         // the entries given or passed over
        uint64_t lastSerial = 0;  // the serial of the last of them
        InputState state;         // what they gave
        uint64_t digest = 0;      // the board at the last poll
        bool haveDigest = false;
        int64_t frames = 0;
    };
    struct Checkpoint {
        Place place;
        Pc::State pc;
        std::shared_ptr<const void> program;
    };
    Place place() const;
    // Drops checkpoints until no more than kCheckpoints are held; `current` (an index into
    // checkpoints_) is the program's place.
    void thin(size_t current);

    void noteBoard();
    // Answers a poll of the replay; false when the replay is over and the poll goes live.
    bool replayPoll();
    void apply(const PollEntry& e);
    // The polls until the next entry (or the replay's end) is due, `gap` polls on the timeline.
    int64_t pollsFor(int64_t gap) const;
    void schedule();
    void handOver();
    void stepMade();
    void fold(const ScriptCommand& c);

    Pc& pc_;
    Pacer* live_ = nullptr;
    std::function<void(const InputState&)> takeOver_;
    std::function<uint64_t()> probe_;
    std::function<std::string()> position_;
    std::function<void(int, const std::string&)> stepHeard_;
    bool editing_ = false;  // the replay under way is an undo's or a redo's
    std::function<void(const ScriptCommand&)> editHeard_;
    InputHistory history_;

    int64_t poll_ = 0;  // the timeline's poll
    uint64_t digest_ = 0;
    bool haveDigest_ = false;
    int64_t frames_ = 0;  // animation frames since the last poll: a new game

    bool replaying_ = false;
    bool everyPoll_ = false;
    size_t next_ = 0;        // the next entry to give
    int64_t dueIn_ = 0;      // the polls until it is due (1: this one)
    int64_t scheduled_ = 0;  // what dueIn_ was when the last entry was given
    bool toEnd_ = false;     // the entries are given: what is due is the end
    InputState state_;       // what the program has been given
    int64_t replayedPolls_ = 0;

    std::function<std::shared_ptr<const void>()> copy_;
    // In the order of their places on the timeline: entries given, then poll.
    std::vector<std::unique_ptr<Checkpoint>> checkpoints_;
};

}  // namespace gx
