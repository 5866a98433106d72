// What a session in the window is made of besides the window: the recorder that feeds the
// journal, --record and the undo history; a game taken up again with --resume; or, with
// --replay, the session being watched.
#pragma once

#include <memory>
#include <string>

#include "host/headless_host.h"
#include "host/journal.h"
#include "host/options.h"
#include "host/record_file.h"
#include "host/session.h"
#include "host/session_recorder.h"
#include "host/watch_host.h"
#include "host/window_host.h"
#include "machine/pc.h"

namespace gx {

class PlaySession {
  public:
    // Reads what the options name before anything is shown or written: the game to resume,
    // the file to watch. Nothing when they cannot be carried out, with *status set (2, the
    // reason on standard error).
    static std::unique_ptr<PlaySession> prepare(const Options& o, Session& session, Pc& pc,
                                                int* status);
    // Sets the session up to play in `window`: its live host, its recorder, --record's file, the
    // journal (unless --no-journal). A resumed game is replayed by the first program that runs.
    // False, with *status set, when --record's file cannot be written.
    bool attach(WindowHost& window, int* status);

    // The program has ended: the recording and the journal get their last wait.
    void finish();
    // Has writing --record's file failed (the run then fails)?
    bool recordFailed() const { return record_ && record_->failed(); }
    bool watching() const { return watch_ != nullptr; }

  private:
    PlaySession(const Options& o, Session& session, Pc& pc) : o_(o), session_(session), pc_(pc) {}

    const Options& o_;
    Session& session_;
    Pc& pc_;
    std::optional<LoadedSession> resumed_;
    std::string resumedFrom_;
    History history_;

    TeeSink sinks_;
    std::unique_ptr<RecordFile> record_;
    std::unique_ptr<JournalFile> journal_;
    std::unique_ptr<SessionRecorder> recorder_;
    std::unique_ptr<HeadlessHost> script_;
    std::unique_ptr<WatchHost> watch_;
};

}  // namespace gx
