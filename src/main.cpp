// Gambolix: options, a host (window or headless), the machine, the game.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "game/shell/fatal_report.h"
#include "game/shell/game.h"
#include "host/headless_host.h"
#include "host/options.h"
#include "host/session_recorder.h"
#include "host/window_host.h"
#include "machine/errors.h"
#include "machine/pc.h"

using namespace gx;

namespace {

constexpr int kWavSampleRate = 44100;

// Where a missing data file was looked for, and how to point the program at a data set.
std::string dataFolderHint(const Options& o) {
    std::error_code ec;
    std::string where = std::filesystem::absolute(o.dataDir.empty() ? "." : o.dataDir, ec)
                            .lexically_normal()
                            .string();
    if (ec) where = "the current folder";
    if (where.size() > 1 && where.back() == '/') where.pop_back();
    std::string hint = "gambolix: looked for the data files in " + where +
                       "; start it with --data DIR to name the folder that holds them";
    struct stat st {};
    if (::stat(GX_INSTALLED_DATA_DIR "/chessdat.dat", &st) == 0)
        hint += ", e.g. --data " GX_INSTALLED_DATA_DIR " for the installed set";
    return hint;
}

void onSignal(int) {
    HeadlessHost::requestQuit();
}

int runProgram(const Options& o, Files files) {
    Pc pc(std::move(files), {.mousePresent = !o.noMouse,
                             .virtualClock = o.headless,
                             .clockStartMs = o.clockMs,
                             .console = &std::cout});
    Screen& screen = pc.screen;
    FmPorts& fm = pc.fm;

    std::unique_ptr<HeadlessHost> headless;
    std::unique_ptr<WavRecorder> recorder;
    std::unique_ptr<WindowHost> window;
    std::ofstream recordFile;
    std::unique_ptr<SessionRecorder> sessionRecorder;
    Pacer* pacer = nullptr;
    if (o.headless) {
        std::vector<ScriptCommand> script;
        if (!o.script.empty()) {
            std::ifstream in(o.script);
            if (!in) {
                std::cerr << "gambolix: cannot read the script " << o.script << ": "
                          << std::strerror(errno) << '\n';
                return 2;
            }
            std::string error;
            script = parseScript(in, &error);
            if (!error.empty()) {
                std::cerr << "gambolix: " << o.script << ": " << error << '\n';
                return 2;
            }
        }
        headless = std::make_unique<HeadlessHost>(std::move(script), o.gap, screen, pc.keyboard,
                                                  pc.mouse, pc.virtualClock, fm);
        pacer = headless.get();
        if (!o.audioFile.empty()) {
            try {
                recorder = std::make_unique<WavRecorder>(fm, kWavSampleRate, o.audioFile);
            } catch (const std::exception& e) {
                std::cerr << "gambolix: " << e.what() << '\n';
                return 1;
            }
            headless->setRecorder(recorder.get());
        }
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    } else {
        WindowSettings settings = o.window;
        if (const char* log = std::getenv("GAMBOLIX_LATENCY_LOG")) settings.latencyLog = log;
        if (!o.record.empty()) {
            recordFile.open(o.record, std::ios::out | std::ios::trunc);
            if (!recordFile) {
                std::cerr << "gambolix: --record " << o.record << ": " << std::strerror(errno)
                          << '\n';
                return 2;
            }
        }
        try {
            window = std::make_unique<WindowHost>(settings, screen, pc.keyboard, pc.mouse, fm);
        } catch (const std::exception& e) {
            std::cerr << "gambolix: " << e.what() << '\n';
            if (recordFile.is_open()) {
                recordFile.close();
                std::remove(o.record.c_str());  // nothing was played
            }
            return 1;
        }
        pacer = window.get();
        if (recordFile.is_open()) {
            sessionRecorder = std::make_unique<SessionRecorder>(recordFile);
            window->setRecorder(sessionRecorder.get());
        }
    }
    pc.attach(*pacer);
    Game game(pc.machine());

    // The recording is complete once the program has ended, before any report waits for a key.
    auto endRecording = [&] {
        if (sessionRecorder) sessionRecorder->finish();
    };
    int status = 0;
    try {
        game.run();
    } catch (const QuitRequest& q) {
        status = q.status;
    } catch (const FatalError& e) {
        std::cout.flush();
        std::cerr << fatalReportLine(e) << '\n';
        if (e.text() == kFileNotFound && e.file() == "chessdat.dat" && ::isatty(STDERR_FILENO))
            std::cerr << dataFolderHint(o) << '\n';
        showFatalReport(screen, e);
        endRecording();
        if (window) window->waitForKeyOrClose();
        status = 1;
    } catch (const ProgramStop& s) {
        std::cout.flush();
        std::cerr << "gambolix: " << s.message << '\n';
        if (screen.graphicsOn())
            screen.print(s.message, true);
        else
            std::cout << s.message << std::endl;
        endRecording();
        if (window) window->waitForKeyOrClose();
        status = s.status;
    }
    if (sessionRecorder) {
        endRecording();
        if (!recordFile.flush()) {
            std::cerr << "gambolix: --record " << o.record << ": the file could not be written\n";
            if (status == 0) status = 1;
        }
    }
    if (recorder) {
        // A refusal's sweep runs on the bus clock, which can be ahead of the virtual time: the
        // file goes on until the last note has sounded out.
        recorder->renderUntil(std::max(headless->elapsedNs(), fm.busTimeNs()) + 300'000'000);
        try {
            recorder->finish();
        } catch (const std::exception& e) {
            std::cerr << "gambolix: " << e.what() << '\n';
            if (status == 0) status = 1;
        }
    }
    if (headless && !o.shot.empty()) {
        std::string error;
        if (!writeScreenshot(screen, o.shot, &error)) {
            std::cerr << "gambolix: " << error << '\n';
            if (status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string message;
    switch (parseOptions(argc, argv, &options, &message)) {
        case ParseOutcome::Help:
            std::cout << kUsage;
            return 0;
        case ParseOutcome::Version:
            std::cout << "gambolix " << GX_VERSION << '\n';
            return 0;
        case ParseOutcome::UsageError:
            std::cerr << message << " (gambolix --help lists the options)\n";
            return 2;
        case ParseOutcome::Run:
            break;
    }
    // Only the data files are read from --data's folder; every file an option names, and F12's
    // screenshots, stay relative to the folder the program was started in.
    Files files;
    if (!options.dataDir.empty()) {
        try {
            files = Files(options.dataDir);
        } catch (const std::system_error& e) {
            std::cerr << "gambolix: --data " << options.dataDir << ": " << e.code().message()
                      << '\n';
            return 2;
        }
    }
    return runProgram(options, std::move(files));
}
