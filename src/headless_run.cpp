#include "headless_run.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "host/files/folders.h"
#include "host/headless/script_host.h"
#include "host/picture/screenshot.h"
#include "host/replay/journal.h"
#include "host/replay/replayer.h"
#include "machine/pc.h"
#include "machine/shown_text.h"
#include "machine/wav_file.h"
#include "program.h"

namespace gx {
namespace {

constexpr int kWavRate = 44100;

void onSignal(int) {
    ScriptHost::requestQuit();
}

// --audio's file, at the chip's own level unless --volume asks for another; none, said, when it
// cannot be had (like --record and --script, a file the options name).
std::unique_ptr<WavRecorder> openSound(const Options& o, Pc& pc) {
    if (o.audioFile.empty()) return nullptr;
    try {
        auto sound = std::make_unique<WavRecorder>(pc.fm, kWavRate, o.audioFile);
        sound->setVolume(o.window.volume);
        return sound;
    } catch (const std::exception& e) {
        std::cerr << "gambolix: " << e.what() << '\n';
        return nullptr;
    }
}

// A refusal's sweep runs on the bus clock, which can be ahead of the virtual time: the file goes
// on until the last note has sounded out. Whether it was written.
bool finishSound(WavRecorder& sound, const ScriptHost& host, Pc& pc) {
    sound.renderUntil(std::max(host.elapsedNs(), pc.fm.busTimeNs()) + 300'000'000);
    const bool written = sound.finish();
    if (const auto failure = sound.takeFailure()) std::cerr << "gambolix: " << *failure << '\n';
    return written;
}

}  // namespace

int runHeadless(const Options& o, Files files) {
    Pc pc(std::move(files), pcSettings(o));
    std::optional<SessionPlan> plan = sessionPlan(o);
    if (!plan) return 2;
    std::unique_ptr<ScriptHost> host;
    try {
        std::unique_ptr<ScriptSource> script = openScript(o.script);
        // The history undo needs is kept only where an undo can come: a script that holds an
        // undo or a redo line, or a FIFO's, which may.
        plan->undo = script->mayEdit();
        host = std::make_unique<ScriptHost>(std::move(script), o.gap, pc.screen, pc.keyboard,
                                            pc.mouse, pc.virtualClock, pc.fm);
    } catch (const ScriptError& e) {
        std::cerr << "gambolix: " << e.message << '\n';
        return 2;
    }
    std::unique_ptr<WavRecorder> sound = openSound(o, pc);
    if (!o.audioFile.empty() && !sound) return 2;
    if (sound) host->setRecorder(sound.get());
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, onSignal);

    Session session(std::move(*plan), pc);
    if (session.undoable()) host->setReplayer(&session.replayer());
    ScriptHost& live = *host;
    session.play(live, [&live](const InputState& s) { live.setButtons(s.buttons); });
    int status = playSession(session, &o).status;
    if (sound && !finishSound(*sound, *host, pc) && status == 0) status = 1;
    // A script's shot that could not be written fails the run, as --shot does.
    if (host->shotFailed() && status == 0) status = 1;
    return withShot(pc.screen, o.shot, status);
}

int withShot(const Screen& screen, const std::string& path, int status) {
    if (!path.empty() && !writeShot(screen, path) && status == 0) status = 1;
    return status;
}

int listKeptGames() {
    const std::string folder = userFolder(UserFolder::State);
    const std::vector<KeptJournal> kept =
        folder.empty() ? std::vector<KeptJournal>{} : keptJournals(folder, true);
    if (kept.empty()) {
        std::cerr << "gambolix: no kept games" << (folder.empty() ? "" : " in " + shownName(folder))
                  << '\n';
        return 0;
    }
    std::printf("%-28s %-19s %5s  %s\n", "ID", "LAST WRITTEN", "MOVES", "BOARD");
    for (const KeptJournal& j : kept) {
        std::tm local{};
        localtime_r(&j.written, &local);
        char when[32];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        const std::string moves = j.moves < 0 ? "-" : std::to_string(j.moves);
        std::printf("%-28s %-19s %5s  %s%s\n", shownText(j.id).c_str(), when, moves.c_str(),
                    shownText(j.position, 71).c_str(), j.inUse ? "  (in play)" : "");
    }
    std::fflush(stdout);
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace gx
