#include "headless_run.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>

#include "host/headless/headless_host.h"
#include "host/replay/replayer.h"
#include "host/shared/screenshot.h"
#include "machine/pc.h"
#include "machine/wav_file.h"
#include "program.h"

namespace gx {
namespace {

constexpr int kWavSampleRate = 44100;

void onSignal(int) {
    HeadlessHost::requestQuit();
}

}  // namespace

int runHeadless(const Options& o, Files files) {
    Pc pc(std::move(files), {.mousePresent = !o.noMouse,
                             .virtualClock = true,
                             .clockStartMs = o.clockMs,
                             .console = &std::cout});
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<WavRecorder> sound;
    try {
        std::unique_ptr<ScriptSource> script;
        if (o.script.empty())
            script = std::make_unique<ScriptList>(std::vector<ScriptCommand>{});
        else
            script = std::make_unique<ScriptFile>(o.script);
        host = std::make_unique<HeadlessHost>(std::move(script), o.gap, pc.screen, pc.keyboard,
                                              pc.mouse, pc.virtualClock, pc.fm);
    } catch (const ScriptError& e) {
        std::cerr << "gambolix: " << e.message << '\n';
        return 2;
    }
    if (!o.audioFile.empty()) {
        try {
            sound = std::make_unique<WavRecorder>(pc.fm, kWavSampleRate, o.audioFile);
        } catch (const std::exception& e) {
            // Like --record and --script: a file the options name that cannot be had.
            std::cerr << "gambolix: " << e.what() << '\n';
            return 2;
        }
        host->setRecorder(sound.get());
    }
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, onSignal);

    Replayer replayer(pc);
    host->setReplayer(&replayer);
    HeadlessHost& live = *host;
    replayer.setLive(live, [&live](const InputState& s) { live.setButtons(s.buttons); });
    pc.attach(replayer);
    int status = runGames(pc, replayerHooks(replayer), &o).status;

    if (sound) {
        // A refusal's sweep runs on the bus clock, which can be ahead of the virtual time: the
        // file goes on until the last note has sounded out.
        sound->renderUntil(std::max(host->elapsedNs(), pc.fm.busTimeNs()) + 300'000'000);
        const bool written = sound->finish();
        if (const auto failure = sound->takeFailure())
            std::cerr << "gambolix: " << *failure << '\n';
        if (!written && status == 0) status = 1;
    }
    // A script's shot that could not be written fails the run, as --shot does.
    if (host->shotFailed() && status == 0) status = 1;
    if (!o.shot.empty()) {
        std::string error;
        if (!writeScreenshot(pc.screen, o.shot, 1, &error)) {
            std::cerr << "gambolix: " << error << '\n';
            if (status == 0) status = 1;
        }
    }
    return status;
}

GameHooks replayerHooks(Replayer& replayer) {
    return {
        .inPlay =
            [&replayer](const Game* game) {
                replayer.setBoardProbe(
                    game ? std::function<uint64_t()>([game] { return game->positionDigest(); })
                         : nullptr);
            },
        .beginReplay = [&replayer] { replayer.beginReplay(); },
        .endReplay = [&replayer] { replayer.endReplay(); },
    };
}

}  // namespace gx
