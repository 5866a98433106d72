#include "host/window/window_run.h"

#include <sys/stat.h>

#include <iostream>

#include "host/shared/folders.h"

namespace gx {

std::unique_ptr<WindowRun> WindowRun::prepare(const Options& o, Replayer& replayer, Pc& pc,
                                              int* status) {
    std::unique_ptr<WindowRun> ps(new WindowRun(o, replayer, pc));
    auto refuse = [&](const std::string& why) -> std::unique_ptr<WindowRun> {
        std::cerr << "gambolix: " << why << '\n';
        *status = 2;
        return nullptr;
    };
    if (!o.watchFile.empty()) {
        // Watched: the file plays as a script, its clock lines setting the clock.
        try {
            ps->script_ = std::make_unique<HeadlessHost>(std::make_unique<ScriptFile>(o.watchFile),
                                                         0, pc.screen, pc.keyboard, pc.mouse,
                                                         pc.virtualClock, pc.fm);
        } catch (const ScriptError& e) {
            return refuse(e.message);
        }
        return ps;
    }
    if (!o.resume) return ps;
    ps->resumedFrom_ = o.resumeFile;
    if (ps->resumedFrom_.empty()) {
        const std::string folder = userFolder(UserFolder::State);
        const std::string last = folder.empty() ? "" : journalPath(folder);
        struct stat st {};
        if (last.empty() || ::stat(last.c_str(), &st) != 0) {
            std::cerr << "gambolix: no earlier session to resume"
                      << (last.empty() ? "" : " (there is no " + last + ")")
                      << "; a new game starts\n";
            return ps;
        }
        ps->resumedFrom_ = last;
    }
    std::string error;
    ps->resumed_ = loadJournal(ps->resumedFrom_, ps->history_, &error);
    if (!ps->resumed_) return refuse("cannot resume " + error + "; nothing was changed");
    if (ps->resumed_->cut)
        std::cerr << "gambolix: " << ps->resumedFrom_
                  << " ends in the middle of a line, as after a crash: resuming up to its last "
                     "whole line ("
                  << ps->resumed_->wholeLines << ")\n";
    return ps;
}

bool WindowRun::attach(WindowHost& window, int* status) {
    if (script_) {
        script_->setWatched(true);
        script_->setReplayer(&replayer_);
        watch_ = std::make_unique<ScriptWatcher>(window, *script_);
        HeadlessHost& script = *script_;
        replayer_.setLive(*watch_,
                          [&script](const InputState& s) { script.setButtons(s.buttons); });
        return true;
    }
    // The recording's file is touched only now that there is a session to put in it; the
    // journal's only with the session's first key or button.
    if (!o_.record.empty()) {
        record_ = std::make_unique<RecordFile>(o_.record);
        sinks_.add(*record_);
    }
    if (!o_.noJournal) {
        const std::string folder = userFolder(UserFolder::State);
        if (folder.empty()) {
            std::cerr << "gambolix: no home folder for the journal (set HOME or XDG_STATE_HOME); "
                         "the game goes on without it\n";
        } else {
            journal_ = std::make_unique<JournalFile>(folder);
            sinks_.add(*journal_);
        }
    }
    recorder_ = std::make_unique<ScriptRecorder>(sinks_);
    if (record_ && record_->failed()) {
        *status = 2;
        return false;
    }
    if (resumed_) {
        const std::string lines = "# Resumed from " + resumedFrom_ + ":\n" + resumed_->lines +
                                  "# The resumed session goes on here.\n";
        if (record_) record_->write(lines);
        if (journal_) journal_->startWith(lines);
    }
    Replayer& replayer = replayer_;
    recorder_->setCommandHeard(
        [&replayer](const ScriptCommand& c, int64_t ago) { replayer.addInput(c, ago); });
    ScriptRecorder& recorder = *recorder_;
    replayer_.setEditHeard([&recorder](const ScriptCommand& c) { recorder.writeEdit(c); });
    window.setRecorder(recorder_.get());
    window.setClock(&pc_.virtualClock);
    window.setUndoRedo([&replayer] { replayer.undo(); }, [&replayer] { replayer.redo(); });
    replayer_.setLive(window, [&recorder, &window](const InputState& s) {
        recorder.restart(s);
        window.takeOver();
    });
    if (resumed_) {
        replayer_.history() = std::move(history_);
        replayer_.beginReplay();
    }
    return true;
}

void WindowRun::finish() {
    if (recorder_) recorder_->finish();
}

}  // namespace gx
