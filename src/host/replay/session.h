// A session: what a run of the program is made of besides its host. The replayer behind undo,
// redo and resume, between the PC and the live host; the recorder that writes what the program
// was given, poll by poll, into the journal and --record's file, and hands it to the undo
// history; a game taken up again (--resume); or, with --replay, the session watched. A plan says
// what a session is to be, and the Session made of it is the one place these are put together,
// for every entry point: the headless runner, the window, a room and the page each only wire a
// host to it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/replay/input_history.h"
#include "host/replay/journal.h"
#include "host/replay/line_sink.h"
#include "host/replay/record_file.h"
#include "host/replay/replayer.h"
#include "host/replay/script_player.h"
#include "host/replay/script_recorder.h"
#include "machine/pacer.h"
#include "machine/pc.h"

namespace gx {

// A game taken up again: its history, and the lines the new session's journal and recording
// begin with.
struct ResumedGame {
    InputHistory history;
    std::string lines;
};

// --resume's game, among the journals in `folder`: the file `named`, or a kept journal of that id,
// or (no name) the last written that can be taken up. Nothing, with *refusal set, when the run
// cannot go on (nothing was changed); nothing, with *refusal left empty and the reason said, when
// a new game starts instead.
std::optional<ResumedGame> findResumed(const std::string& folder, const std::string& named,
                                       std::string* refusal);

// The game a plain start offers to take up: the journal in `folder` that --resume would take up
// now (the last written that can be), passing over one that a running copy is still writing;
// with its last board. Nothing when there is none; nothing is said.
std::optional<KeptJournal> lastGame(const std::string& folder);

struct SessionPlan {
    std::string record;  // --record's file; "" for none
    // A journal of its own in `journalFolder` (none there: said, and the game goes on without
    // it), `keptJournals` kept in all; or `journalSink`, the host's own (the page's).
    bool journal = false;
    std::string journalFolder;
    int keptJournals = kKeptJournals;
    JournalSink* journalSink = nullptr;
    std::optional<ResumedGame> resume;
    // --replay's session, played by the live host instead of the player's input.
    std::unique_ptr<ScriptPlayer> watch;
    // Whether an undo or a redo can come: only then does the replayer stand between the PC and
    // the live host, keeping the history.
    bool undo = true;
    // Fed by a room: its host gives the history the input the room applied, and the recorder
    // writes it.
    bool room = false;
};

class Session {
  public:
    // The session the plan says, on `pc`: the recording's file gets its head now, the journal its
    // first line only once the player's input has changed the board.
    Session(SessionPlan plan, Pc& pc);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The live host takes the program's polls (through the replayer, when undo can come); a
    // replay hands the program over to it, with what the replay gave last, by `takeOver`, after
    // the recorder has started again from there. A resumed game is replayed first.
    void play(Pacer& live, std::function<void(const InputState&)> takeOver = nullptr);
    // A game's history taken up, replayed once play() begins (the page reads its own).
    void resume(InputHistory history);
    // The program has ended: the recording and the journal get their last wait.
    void finish() { recorder_->finish(); }

    Pc& pc() { return pc_; }
    Replayer& replayer() { return replayer_; }
    ScriptRecorder& recorder() { return *recorder_; }
    bool undoable() const { return plan_.undo; }
    void undo() { replayer_.undo(); }
    void redo() { replayer_.redo(); }
    bool canUndo() { return replayer_.history().lastStep().has_value(); }
    bool canRedo() { return replayer_.history().canRedo(); }
    // The journal's file, when the session writes one.
    JournalFile* journalFile() { return journalFile_.get(); }
    // The session watched, when there is one.
    ScriptPlayer* watched() { return plan_.watch.get(); }
    // Has writing --record's file failed (and been said)?
    bool recordFailed() const { return record_ && record_->failed(); }

  private:
    SessionPlan plan_;
    Pc& pc_;
    Replayer replayer_;
    std::unique_ptr<RecordFile> record_;
    std::unique_ptr<JournalFile> journalFile_;
    TeeSink sinks_;
    std::optional<ScriptRecorder> recorder_;
    bool resumed_ = false;
};

}  // namespace gx
