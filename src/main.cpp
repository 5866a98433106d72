// Gambolix: options, a host (window or headless), the machine, the game.
#include <fcntl.h>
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
#include "host/play_session.h"
#include "host/record_file.h"
#include "host/session.h"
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

#ifdef GX_WITH_WINDOW
// A closed terminal (SIGHUP) or SIGQUIT ends the window as SIGTERM does: SDL turns SIGTERM into
// a request to quit, which ends the program cleanly, recording and all.
void onHangUp(int) {
    std::raise(SIGTERM);
}
#endif

// Descriptors 0, 1 and 2 that were closed when the program started are opened on /dev/null, so
// that no file, socket or connection the program opens later takes their place and receives
// what is meant for standard output or error.
void holdStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

// A fingerprint of the position, read at every poll: a move changes it, and undo takes back one
// such change at a time.
uint64_t boardDigest(const Game& game) {
    uint64_t h = 1469598103934665603ULL;
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            h = (h ^ static_cast<uint64_t>(game.board[c][r])) * 1099511628211ULL;
    return h;
}

// Runs the program. An undo or a redo lets it go and starts a new one on the same PC, which the
// session then replays to where the game stands.
void runGames(Pc& pc, Session& session, const Game*& current) {
    for (;;) {
        Game game(pc.machine());
        current = &game;
        try {
            game.run();
            current = nullptr;
            return;
        } catch (const ReplayRequest&) {
            current = nullptr;
            session.beginReplay();
        } catch (...) {
            current = nullptr;
            session.endReplay();
            throw;
        }
    }
}

int runProgram(const Options& o, Files files) {
    // The window, too, has the program read a clock it sets at every poll: the time a journal
    // records for that poll is the time the program read.
    Pc pc(std::move(files), {.mousePresent = !o.noMouse,
                             .virtualClock = true,
                             .clockStartMs = o.clockMs,
                             .console = &std::cout});
    Screen& screen = pc.screen;
    FmPorts& fm = pc.fm;

    std::unique_ptr<HeadlessHost> headless;
    std::unique_ptr<WavRecorder> recorder;
#ifdef GX_WITH_WINDOW
    std::unique_ptr<WindowHost> window;
    std::unique_ptr<PlaySession> play;
#endif
    Session session(pc);
    if (o.headless) {
        try {
            std::unique_ptr<ScriptSource> script;
            if (o.script.empty())
                script = std::make_unique<ScriptList>(std::vector<ScriptCommand>{});
            else
                script = std::make_unique<ScriptFile>(o.script);
            headless = std::make_unique<HeadlessHost>(std::move(script), o.gap, screen, pc.keyboard,
                                                      pc.mouse, pc.virtualClock, fm);
        } catch (const ScriptError& e) {
            std::cerr << "gambolix: " << e.message << '\n';
            return 2;
        }
        if (!o.audioFile.empty()) {
            try {
                recorder = std::make_unique<WavRecorder>(fm, kWavSampleRate, o.audioFile);
            } catch (const std::exception& e) {
                // Like --record and --script: a file the options name that cannot be had.
                std::cerr << "gambolix: " << e.what() << '\n';
                return 2;
            }
            headless->setRecorder(recorder.get());
        }
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGHUP, onSignal);
        std::signal(SIGQUIT, onSignal);
    } else {
#ifdef GX_WITH_WINDOW
        int refused = 0;
        play = PlaySession::prepare(o, session, pc, &refused);
        if (!play) return refused;
        WindowSettings settings = o.window;
        if (const char* log = std::getenv("GAMBOLIX_LATENCY_LOG")) settings.latencyLog = log;
        try {
            window = std::make_unique<WindowHost>(settings, screen, pc.keyboard, pc.mouse, fm);
        } catch (const std::exception& e) {
            std::cerr << "gambolix: " << e.what() << '\n';
            return 1;
        }
        std::signal(SIGHUP, onHangUp);
        std::signal(SIGQUIT, onHangUp);
        if (!play->attach(*window, &refused)) return refused;
#else
        return 1;  // main hands a window's run to the window program
#endif
    }
    const Game* current = nullptr;
    session.setBoardProbe([&] { return current ? boardDigest(*current) : 0; });
    if (headless) {
        headless->setSession(&session);
        session.setLive(*headless, [&](const InputState& s) { headless->setButtons(s.buttons); });
    }
    pc.attach(session);

    // A report on the screen stays until a key or the window's close (headless: it is written).
    auto waitForReport = [&] {
#ifdef GX_WITH_WINDOW
        if (window) window->waitForKeyOrClose();
#endif
    };
    // The recording is complete once the program has ended, before any report waits for a key.
    auto endRecording = [&] {
#ifdef GX_WITH_WINDOW
        if (play) play->finish();
#endif
    };
    int status = 0;
    try {
        runGames(pc, session, current);
#ifdef GX_WITH_WINDOW
        // A watched session that ended by itself stays in view until a key or the close.
        if (play && play->watching()) window->waitForKeyOrClose();
#endif
    } catch (const QuitRequest& q) {
        status = q.status;
    } catch (const ScriptError& e) {
        // A FIFO's script is checked as it comes: a bad line ends the run where it stands.
        std::cerr << "gambolix: " << e.message << '\n';
        status = 2;
    } catch (const FatalError& e) {
        // Standard error first: a closed or stalled standard output must not hold the report up.
        std::cerr << fatalReportLine(e) << '\n';
        if (e.text() == kFileNotFound && e.file() == "chessdat.dat" && ::isatty(STDERR_FILENO))
            std::cerr << dataFolderHint(o) << '\n';
        std::cout.flush();
        showFatalReport(screen, e);
        endRecording();
        waitForReport();
        status = 1;
    } catch (const ProgramStop& s) {
        std::cerr << "gambolix: " << s.message << '\n';
        std::cout.flush();
        if (screen.graphicsOn())
            screen.print(s.message, true);
        else
            std::cout << s.message << std::endl;
        endRecording();
        waitForReport();
        status = s.status;
    }
#ifdef GX_WITH_WINDOW
    if (play) {
        endRecording();
        // The failure was reported when it happened.
        if (play->recordFailed() && status == 0) status = 1;
    }
#endif
    if (recorder) {
        // A refusal's sweep runs on the bus clock, which can be ahead of the virtual time: the
        // file goes on until the last note has sounded out.
        recorder->renderUntil(std::max(headless->elapsedNs(), fm.busTimeNs()) + 300'000'000);
        const bool written = recorder->finish();
        if (const auto failure = recorder->takeFailure())
            std::cerr << "gambolix: " << *failure << '\n';
        if (!written && status == 0) status = 1;
    }
    // A script's shot that could not be written fails the run, as --shot does.
    if (headless && headless->shotFailed() && status == 0) status = 1;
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

#ifndef GX_WITH_WINDOW
// A run in a window is the window program's: the same program with SDL, kept apart so that a
// headless run loads none of it. It stands beside this one in the build, and in the library
// folder of an install.
[[noreturn]] void runWindowProgram(char** argv) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? std::filesystem::path(".") : self.parent_path();
    const std::filesystem::path candidates[] = {
        dir / "gambolix-window", dir / ".." / GX_WINDOW_PROGRAM_DIR / "gambolix-window"};
    int error = ENOENT;
    for (const auto& program : candidates) {
        ::execv(program.c_str(), argv);
        if (errno != ENOENT) error = errno;
    }
    std::cerr << "gambolix: cannot open a window: the window program "
              << candidates[0].lexically_normal().string()
              << " cannot be started: " << std::strerror(error) << '\n';
    std::exit(1);
}
#endif

int main(int argc, char** argv) {
    holdStandardDescriptors();
    // A write to a closed pipe fails as a write; the program goes on and still reports.
    std::signal(SIGPIPE, SIG_IGN);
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
#ifndef GX_WITH_WINDOW
    if (!options.headless) runWindowProgram(argv);
#endif
    try {
        return runProgram(options, std::move(files));
    } catch (const std::bad_alloc&) {
        // Out of memory anywhere: said plainly, and never taken for a success.
        static const char kOutOfMemory[] = "gambolix: out of memory\n";
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, kOutOfMemory, sizeof kOutOfMemory - 1);
        return 1;
    }
}
