#include "host/replay/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <vector>

#include "machine/shown_text.h"

namespace gx {

std::optional<ResumedGame> findResumed(const std::string& folder, const std::string& named,
                                       std::string* refusal) {
    ResumedGame game;
    std::string from = named;
    // A kept game's id is its start and process: digits and dashes. A name that is no file and
    // looks like one is looked for among the kept games; anything else is a file.
    struct stat st {};
    const bool anId = !named.empty() &&
                      named.find_first_not_of("0123456789-") == std::string::npos &&
                      ::stat(named.c_str(), &st) != 0;
    const std::vector<KeptJournal> kept = (named.empty() || anId) && !folder.empty()
                                              ? keptJournals(folder)
                                              : std::vector<KeptJournal>{};
    if (anId) {
        const auto found = std::find_if(kept.begin(), kept.end(),
                                        [&](const KeptJournal& j) { return j.id == named; });
        if (found == kept.end()) {
            *refusal = "cannot resume " + shownName(named) +
                       ": no kept game of that id (gambolix --resume --list lists them); nothing "
                       "was changed";
            return std::nullopt;
        }
        from = found->path;
    }
    std::string error;
    std::optional<LoadedJournal> loaded;
    if (named.empty()) {
        // The last written that can be taken up; any written after it that cannot is named.
        bool passedOver = false;
        for (const KeptJournal& j : kept) {
            loaded = loadJournal(j.path, game.history, &error);
            if (loaded) {
                from = j.path;
                if (passedOver) std::cerr << "gambolix: resuming " << shownName(j.path) << '\n';
                break;
            }
            std::cerr << "gambolix: passed over " << error << '\n';
            passedOver = true;
        }
        if (!loaded) {
            std::cerr << "gambolix: no earlier session to resume"
                      << (folder.empty() ? ""
                          : kept.empty()
                              ? " (there is no journal in " + shownName(folder) + ")"
                              : " (no journal in " + shownName(folder) + " can be taken up)")
                      << "; a new game starts\n";
            return std::nullopt;
        }
    } else {
        loaded = loadJournal(from, game.history, &error);
        if (!loaded) {
            *refusal = "cannot resume " + error + "; nothing was changed";
            return std::nullopt;
        }
    }
    if (loaded->cut)
        std::cerr << "gambolix: " << shownName(from)
                  << " ends in the middle of a line, as after a crash: resuming up to its last "
                     "whole line ("
                  << loaded->wholeLines << ")\n";
    game.lines = "# Resumed from " + shownName(from) + ":\n" + loaded->lines +
                 "# The resumed session goes on here.\n";
    return game;
}

std::optional<KeptJournal> lastGame(const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    for (KeptJournal& j : keptJournals(folder)) {
        // Only its beginning and its last board are read here, so that a long game costs a start
        // nothing; taking it up reads it whole, as --resume does.
        if (j.inUse || !beginsAsJournal(j.path)) continue;
        readBoardLine(j);
        return std::move(j);
    }
    return std::nullopt;
}

Session::Session(SessionPlan plan, Pc& pc) : plan_(std::move(plan)), pc_(pc), replayer_(pc) {
    if (!plan_.record.empty()) {
        record_ = std::make_unique<RecordFile>(plan_.record);
        sinks_.add(*record_);
    }
    JournalSink* journal = plan_.journalSink;
    if (plan_.journal && plan_.journalFolder.empty()) {
        std::cerr << "gambolix: no home folder for the journal (set HOME or XDG_STATE_HOME); the "
                     "game goes on without it\n";
    } else if (plan_.journal) {
        journalFile_ = std::make_unique<JournalFile>(
            plan_.journalFolder, journalName(std::time(nullptr), static_cast<long>(::getpid())),
            plan_.keptJournals);
        journal = journalFile_.get();
    }
    if (journal) sinks_.add(*journal);
    recorder_.emplace(sinks_);
    if (plan_.resume) {
        if (record_) record_->write(plan_.resume->lines);
        if (journal) journal->startWith(plan_.resume->lines);
        resume(std::move(plan_.resume->history));
        plan_.resume.reset();
    }
    // In a room the room host gives the history what the room applied; elsewhere the recorder
    // hands on what the live host gave.
    if (!plan_.room)
        recorder_->setCommandHeard(
            [this](const ScriptCommand& c, int64_t ago) { replayer_.addInput(c, ago); });
    replayer_.setEditHeard([this](const ScriptCommand& c) { recorder_->writeEdit(c); });
    if (journal)
        replayer_.setStepHeard([journal](int steps, const std::string& position) {
            journal->boardChanged(steps, position);
        });
}

void Session::resume(InputHistory history) {
    replayer_.history() = std::move(history);
    resumed_ = true;
}

void Session::play(Pacer& live, std::function<void(const InputState&)> takeOver) {
    if (!plan_.undo) {
        pc_.attach(live);
        return;
    }
    replayer_.setLive(live, [this, takeOver = std::move(takeOver)](const InputState& s) {
        recorder_->restart(s);
        if (takeOver) takeOver(s);
    });
    pc_.attach(replayer_);
    // No program has run yet, so there is no checkpoint: the first one starts at power-on.
    if (resumed_) replayer_.beginReplay();
}

}  // namespace gx
