// gambolix-window: the program in an SDL2 window, with the journal, undo and redo, --resume,
// --record and --replay. It runs headless too when asked, as gambolix does.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "headless_run.h"
#include "host/options/settings.h"
#include "host/replay/session.h"
#include "host/window/window_host.h"
#include "host/window/window_run.h"
#include "machine/shown_text.h"
#include "program.h"
#include "room_run.h"

namespace gx {
namespace {

// A closed terminal (SIGHUP) or SIGQUIT ends the window as SIGTERM does: SDL turns SIGTERM into
// a request to quit, which ends the program cleanly, recording and all.
void onHangUp(int) {
    std::raise(SIGTERM);
}

// The window's options: the command line's over the settings file's, and the mod the file names.
Options windowOptions(const Options& given, const SettingsFile& settingsFile, Files& files) {
    Options o = given;
    settingsFile.settings().applyTo(&o);
    // The options screen shows the number the file gives; a file that could not all be read may
    // have meant to keep more: none is removed.
    o.window.keptJournals = o.keptJournals;
    o.window.fromCommandLine = given.given;
    if (!settingsFile.mayPrune()) o.keptJournals = 0;
    // A mod the file names; one that cannot be had leaves the data set to play alone.
    if (!given.given.count("mod") && !o.modDir.empty()) {
        std::string why;
        if (!putModFirst(files, o.modDir, &why))
            std::cerr << "gambolix: " << shownName(settingsFile.path()) << ": the mod "
                      << shownName(o.modDir) << ": " << why << "; the data set plays alone\n";
    }
    return o;
}

// The window's sessions: the one the start asked for, then, when the last game offered is taken
// up, one that plays on from it.
int playSessions(Pc& pc, WindowHost& window, const SettingsFile& settingsFile, const Options& o,
                 SessionPlan plan, std::optional<KeptJournal> last) {
    for (;;) {
        // The recording's file is touched only now that there is a session to put in it; the
        // journal's only with the session's first key or button.
        Session session(std::move(plan), pc);
        if (session.recordFailed()) return 2;
        // The options screen's number of games kept is this session's too, where it may remove
        // any (and no session's once it has ended).
        JournalFile* journal = session.journalFile();
        window.setKeptGamesHeard(
            journal && settingsFile.mayPrune()
                ? std::function<void(int)>([journal](int kept) { journal->setKeep(kept); })
                : nullptr);
        const WindowRun run(session, window);
        if (last) offerLastGame(window, *last);
        last.reset();

        // The recording is complete once the program has ended, before any report waits for a
        // key.
        RunEnd end;
        try {
            end = playSession(session, &o);
        } catch (TakeUpRequest& taken) {
            // The new session is let go unwritten (the offer ends at its first input), and one
            // that takes the game up starts on the same PC, as --resume starts.
            std::optional<SessionPlan> next = sessionPlan(o);
            if (!next) return 2;
            plan = std::move(*next);
            plan.resume = std::move(taken.game);
            continue;
        }
        // A report on the screen stays until a key or the window's close; so does a watched
        // session that ended by itself.
        if (run.watching()) window.setReplayMark(ReplayMark::Ended);
        if (end.kind == RunEnd::Fatal || end.kind == RunEnd::Stopped ||
            (end.kind == RunEnd::Left && run.watching()))
            window.waitForKeyOrClose();
        // A failed recording was reported when it failed.
        if (session.recordFailed() && end.status == 0) return 1;
        return end.status;
    }
}

int runWindow(const Options& given, Files files) {
    // The settings file gives what the command line did not.
    SettingsFile settingsFile(settingsPath(), std::cerr);
    const Options o = windowOptions(given, settingsFile, files);
    // The program reads a clock the window sets at every poll: the time a journal records for
    // that poll is the time the program read.
    Pc pc(std::move(files), pcSettings(o));
    std::optional<SessionPlan> plan = sessionPlan(o);
    if (!plan) return 2;
    // A plain start offers the last game; --resume and --replay have a game of their own, and
    // --record's recording is of the session the start began.
    std::optional<KeptJournal> last;
    if (!o.resume && o.watchFile.empty() && o.record.empty()) last = lastGame(plan->journalFolder);
    WindowSettings settings = o.window;
    if (const char* log = std::getenv("GAMBOLIX_LATENCY_LOG")) settings.latencyLog = log;
    const std::unique_ptr<WindowHost> window =
        openWindow(settings, pc.screen, pc.keyboard, pc.mouse, pc.fm);
    if (!window) return 1;
    window->rememberIn(&settingsFile);
    std::signal(SIGHUP, onHangUp);
    std::signal(SIGQUIT, onHangUp);
    return playSessions(pc, *window, settingsFile, o, std::move(*plan), std::move(last));
}

}  // namespace
}  // namespace gx

int main(int argc, char** argv) {
    int status = 0;
    const auto options = gx::startProgram(argc, argv, &status);
    if (!options) return status;
    if (options->listJournals) return gx::listKeptGames();
    auto files = gx::dataFiles(*options);
    if (!files) return 2;
    return gx::runGuarded([&] {
        if (options->inRoom()) return gx::runRoom(*options, std::move(*files));
        return options->headless ? gx::runHeadless(*options, std::move(*files))
                                 : gx::runWindow(*options, std::move(*files));
    });
}
