/*
 * Connects a session to the window and words its failures for the player. Opening the window
 * yields null on failure. WindowRun then wires either live play or a watched replay, never both.
 * The callbacks handed out here run later and hold the window, session or script host by
 * reference, so those objects must outlive them.
 */
#include "host/window/window_run.h"

#include <algorithm>
#include <ctime>
#include <iostream>

namespace gx {

std::unique_ptr<WindowHost> openWindow(const WindowSettings& settings, Screen& screen,
                                       Keyboard& keyboard, MouseDriver& mouse, FmPorts& fm) {
    try {
        return std::make_unique<WindowHost>(settings, screen, keyboard, mouse, fm);
    } catch (const std::exception& e) {
        std::cerr << "gambolix: " << e.what() << '\n';
        return nullptr;
    }
}

void sayWhenTheJournalStops(JournalFile& journal, WindowHost& window) {
    journal.setFailureHeard([&window](const std::string& message) {
        // The reason, after the file's name.
        const size_t cut = message.rfind(": ");
        // Only the text after the last ": " is shown: "game.jnl: No space left on device" becomes
        // "No space left on device". A message without that separator is shown whole.
        window.notice("The journal stopped: " +
                      (cut == std::string::npos ? message : message.substr(cut + 2)));
    });
}

void offerLastGame(WindowHost& window, const KeptJournal& last) {
    window.offerLastGame(lastGameMark(last.written, std::max(last.moves, 0), std::time(nullptr)),
                         [&window, path = last.path] {
                             std::string refusal;
                             std::optional<ResumedGame> game = findResumed("", path, &refusal);
                             if (!game) {
                                 // Gone or changed since the start (another copy removed it, say).
                                 std::cerr << "gambolix: " << refusal << '\n';
                                 // Without the "; nothing was changed" ending, rfind gives npos
                                 // and substr keeps the whole refusal.
                                 std::string why =
                                     refusal.substr(0, refusal.rfind("; nothing was changed"));
                                 if (const size_t cut = why.rfind(": "); cut != std::string::npos)
                                     why.erase(0, cut + 2);
                                 window.notice("The last game cannot be taken up: " + why);
                                 return;
                             }
                             throw TakeUpRequest{std::move(*game)};
                         });
}

WindowRun::WindowRun(Session& session, WindowHost& window) {
    Pc& pc = session.pc();
    if (ScriptPlayer* watched = session.watched()) {
        script_ = std::make_unique<ScriptHost>(*watched, pc.screen, pc.keyboard, pc.mouse,
                                               pc.virtualClock, pc.fm);
        script_->setWatched(true);
        script_->setReplayer(&session.replayer());
        watch_ = std::make_unique<ScriptWatcher>(window, *script_);
        // Binds to the host on the heap, so the callback needs no `this` and survives a move of
        // the WindowRun.
        ScriptHost& script = *script_;
        session.play(*watch_, [&script](const InputState& s) { script.setButtons(s.buttons); });
        // Returning here leaves a watched session without recorder, clock or undo.
        return;
    }
    if (JournalFile* journal = session.journalFile()) sayWhenTheJournalStops(*journal, window);
    window.setRecorder(&session.recorder());
    window.setClock(&pc.virtualClock);
    window.setUndoRedo([&session] { session.undo(); }, [&session] { session.redo(); });
    session.play(window, [&window](const InputState&) { window.takeOver(); });
}

}  // namespace gx
