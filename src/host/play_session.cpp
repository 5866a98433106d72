/*
 * Sets up what runs alongside the window for one session: either a script being watched, or a live
 * game with its recorder, record file and journal. prepare comes first and does the reading that
 * can be refused; attach then builds the sinks and ties the session and the window together;
 * finish closes the recorder. The options, session and machine are held by reference, so they must
 * outlive the object.
 */
#include "host/play_session.h"

#include <sys/stat.h>

#include <iostream>

namespace gx {

std::unique_ptr<PlaySession> PlaySession::prepare(const Options& o, Session& session, Pc& pc,
                                                  int* status) {
    std::unique_ptr<PlaySession> ps(new PlaySession(o, session, pc));
    auto refuse = [&](const std::string& why) -> std::unique_ptr<PlaySession> {
        std::cerr << "gambolix: " << why << '\n';
        *status = 2;
        return nullptr;
    };
    // A replay is taken before a resume: with both options set, the resume is ignored.
    if (!o.replay.empty()) {
        // Watched: the file plays as a script, its clock lines setting the clock.
        try {
            ps->script_ =
                std::make_unique<HeadlessHost>(std::make_unique<ScriptFile>(o.replay), 0, pc.screen,
                                               pc.keyboard, pc.mouse, pc.virtualClock, pc.fm);
        } catch (const ScriptError& e) {
            return refuse(e.message);
        }
        return ps;
    }
    if (!o.resume) return ps;
    ps->resumedFrom_ = o.resumeFile;
    // A file named by the user goes straight to loadSession. Only the journal looked up by default
    // may be absent: then resumed_ stays empty, *status is left alone and a new game starts.
    if (ps->resumedFrom_.empty()) {
        const std::string folder = journalFolder();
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
    ps->resumed_ = loadSession(ps->resumedFrom_, ps->history_, &error);
    if (!ps->resumed_) return refuse("cannot resume " + error + "; nothing was changed");
    if (ps->resumed_->cut)
        std::cerr << "gambolix: " << ps->resumedFrom_
                  << " ends in the middle of a line, as after a crash: resuming up to its last "
                     "whole line ("
                  << ps->resumed_->wholeLines << ")\n";
    return ps;
}

bool PlaySession::attach(WindowHost& window, int* status) {
    // Watching returns before any sink or recorder is made, so --record and the journal play no
    // part and finish has nothing to do.
    if (script_) {
        script_->setWatched(true);
        script_->setSession(&session_);
        watch_ = std::make_unique<WatchHost>(window, *script_);
        HeadlessHost& script = *script_;
        session_.setLive(*watch_, [&script](const InputState& s) { script.setButtons(s.buttons); });
        return true;
    }
    // The recording's file is touched only now that there is a session to put in it; the
    // journal's only with the session's first key or button.
    if (!o_.record.empty()) {
        record_ = std::make_unique<RecordFile>(o_.record);
        sinks_.add(*record_);
    }
    if (!o_.noJournal) {
        const std::string folder = journalFolder();
        if (folder.empty()) {
            std::cerr << "gambolix: no home folder for the journal (set HOME or XDG_STATE_HOME); "
                         "the game goes on without it\n";
        } else {
            journal_ = std::make_unique<JournalFile>(folder);
            sinks_.add(*journal_);
        }
    }
    recorder_ = std::make_unique<SessionRecorder>(sinks_);
    // Checked before the session or the window gets a pointer to the recorder, so a refusal leaves
    // neither of them tied to this object.
    if (record_ && record_->failed()) {
        *status = 2;
        return false;
    }
    if (resumed_) {
        // The old lines go in ahead of any new input, so that the new file holds the whole game
        // and not only its second part.
        const std::string lines = "# Resumed from " + resumedFrom_ + ":\n" + resumed_->lines +
                                  "# The resumed session goes on here.\n";
        if (record_) record_->write(lines);
        if (journal_) journal_->carry(lines);
    }
    recorder_->setSession(&session_);
    session_.setRecorder(recorder_.get());
    window.setRecorder(recorder_.get());
    window.setClock(&pc_.virtualClock);
    Session& session = session_;
    window.setUndoRedo([&session] { session.undo(); }, [&session] { session.redo(); });
    SessionRecorder& recorder = *recorder_;
    session_.setLive(window, [&recorder, &window](const InputState& s) {
        recorder.restart(s);
        window.handBack();
    });
    if (resumed_) {
        // The history is moved out, so attach can hand it over only once.
        session_.history() = std::move(history_);
        session_.beginReplay();
    }
    return true;
}

void PlaySession::finish() {
    if (recorder_) recorder_->finish();
}

}  // namespace gx
