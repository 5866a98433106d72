// What a session in the window is made of besides the window: the recorder that feeds the
// journal, --record and the undo history; a game taken up again with --resume; or, with
// --replay, the session being watched.
#pragma once

#include <memory>
#include <string>

#include "host/headless/headless_host.h"
#include "host/options/options.h"
#include "host/replay/journal.h"
#include "host/replay/record_file.h"
#include "host/replay/replayer.h"
#include "host/replay/script_recorder.h"
#include "host/window/script_watcher.h"
#include "host/window/window_host.h"
#include "machine/pc.h"

namespace gx {

// A journal that stops being written is said on the window's picture for a moment, with the
// system's reason ("No space left on device").
void sayWhenTheJournalStops(JournalFile& journal, WindowHost& window);

class WindowRun {
  public:
    // Reads what the options name before anything is shown or written: the game to resume,
    // the file to watch. Nothing when they cannot be carried out, with *status set (2, the
    // reason on standard error).
    static std::unique_ptr<WindowRun> prepare(const Options& o, Replayer& replayer, Pc& pc,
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
    WindowRun(const Options& o, Replayer& replayer, Pc& pc) : o_(o), replayer_(replayer), pc_(pc) {}

    const Options& o_;
    Replayer& replayer_;
    Pc& pc_;
    std::optional<LoadedJournal> resumed_;
    std::string resumedFrom_;
    InputHistory history_;

    TeeSink sinks_;
    std::unique_ptr<RecordFile> record_;
    std::unique_ptr<JournalFile> journal_;
    std::unique_ptr<ScriptRecorder> recorder_;
    std::unique_ptr<HeadlessHost> script_;
    std::unique_ptr<ScriptWatcher> watch_;
};

}  // namespace gx
