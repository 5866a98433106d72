#include "program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>
#include <vector>

#include "game/game_files.h"
#include "game/shell/fatal_report.h"
#include "game/shell/game.h"
#include "host/files/folders.h"
#include "host/replay/journal.h"
#include "host/replay/script.h"
#include "machine/errors.h"
#include "machine/shown_text.h"

namespace gx {
namespace {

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

// A folder as the messages name it: absolute, without a trailing slash.
std::string shownFolder(const std::string& dir) {
    std::error_code ec;
    std::string where =
        std::filesystem::absolute(dir.empty() ? "." : dir, ec).lexically_normal().string();
    if (ec) return "the current folder";
    if (where.size() > 1 && where.back() == '/') where.pop_back();
    return shownName(where);
}

// Where a missing data file was looked for, and how to point the program at a data set.
std::string dataFolderHint(const Options& o) {
    std::string hint = "gambolix: looked for the data files in " + shownFolder(o.dataDir) +
                       "; start it with --data DIR to name the folder that holds them";
    const std::string installed = installedDataDir();
    if (!installed.empty())
        hint += ", e.g. --data " + shownName(installed) + " for the installed set";
    return hint;
}

}  // namespace

std::optional<Options> startProgram(int argc, char** argv, int* status) {
    holdStandardDescriptors();
    // A write to a closed pipe fails as a write; the program goes on and still reports.
    std::signal(SIGPIPE, SIG_IGN);
    Options options;
    std::string message;
    const ParseOutcome outcome = parseOptions(argc, argv, &options, &message);
    switch (outcome) {
        case ParseOutcome::Help:
        case ParseOutcome::Version:
            if (outcome == ParseOutcome::Help)
                std::cout << kUsage;
            else
                std::cout << "gambolix " << GX_VERSION << '\n';
            // Said, or said that it could not be (a full disk, a closed pipe).
            std::cout.flush();
            *status = std::cout ? 0 : 1;
            if (!std::cout) std::cerr << "gambolix: cannot write to standard output\n";
            return std::nullopt;
        case ParseOutcome::UsageError:
            std::cerr << message << " (gambolix --help lists the options)\n";
            *status = 2;
            return std::nullopt;
        case ParseOutcome::Run:
            break;
    }
    // No file the program writes, by any name, ever takes a journal's place.
    guardJournals(userFolder(UserFolder::State));
    return options;
}

std::string installedDataDir() {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
#ifdef GX_DATA_FROM_PROGRAM_DIR
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // The window program lives in the library folder, the others in the programs' folder.
        const fs::path dir = self.parent_path();
        const bool library = dir.filename() == fs::path(GX_WINDOW_PROGRAM_DIR).filename() &&
                             dir.parent_path().filename() ==
                                 fs::path(GX_WINDOW_PROGRAM_DIR).parent_path().filename();
        candidates.push_back(dir / (library ? GX_DATA_FROM_LIBRARY_DIR : GX_DATA_FROM_PROGRAM_DIR));
    }
#endif
    candidates.emplace_back(GX_INSTALLED_DATA_DIR);
    for (const fs::path& c : candidates) {
        struct stat st {};
        if (::stat((c / kGameDataFile).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return c.lexically_normal().string();
    }
    return {};
}

namespace {

// The data set: --data's folder, or the current one, or the installed set.
std::optional<Files> dataSet(const Options& o) {
    // Only the data files are read from --data's folder; every file an option names, and F12's
    // screenshots, stay relative to the folder the program was started in.
    if (o.dataDir.empty()) {
        // Started where there is no data set (a shell in the home folder), the game plays the
        // set installed with it. A folder that holds one is read as always, broken or not.
        Files here;
        if (here.has(kGameDataFile)) return here;
        const std::string installed = installedDataDir();
        if (installed.empty()) return Files();  // the report says where it looked
        try {
            Files files(installed);
            std::cerr << "gambolix: no " << kGameDataFile << " in " << shownFolder("")
                      << "; playing the installed set in " << shownName(installed)
                      << " (--data DIR names another)\n";
            return files;
        } catch (const std::system_error&) {
            return Files();
        }
    }
    try {
        return Files(o.dataDir);
    } catch (const std::system_error& e) {
        std::cerr << "gambolix: --data " << shownName(o.dataDir) << ": " << e.code().message()
                  << '\n';
        return std::nullopt;
    }
}

}  // namespace

std::optional<Files> dataFiles(const Options& o) {
    std::optional<Files> files = dataSet(o);
    std::string why;
    if (files && !o.modDir.empty() && !putModFirst(*files, o.modDir, &why)) {
        std::cerr << "gambolix: --mod " << shownName(o.modDir) << ": " << why << '\n';
        return std::nullopt;
    }
    return files;
}

bool putModFirst(Files& files, const std::string& dir, std::string* why) {
    try {
        files.putFirst(dir);
    } catch (const std::system_error& e) {
        *why = e.code().message();
        return false;
    }
    // What it holds of the game's files, a picture by its name when it holds both of its files.
    std::vector<std::string> taken, leadOut;
    const std::vector<std::string> names = gameFileNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const Files::Found found = files.inFirst(names[i]);
        if (found == Files::Found::LeadsOut) leadOut.push_back(names[i]);
        if (found != Files::Found::Yes) continue;
        const bool pairStarts = names[i].size() > 4 && names[i].ends_with(".tpc");
        if (pairStarts && i + 1 < names.size() &&
            files.inFirst(names[i + 1]) == Files::Found::Yes) {
            taken.push_back(names[i].substr(0, names[i].size() - 4));
            ++i;
        } else {
            taken.push_back(names[i]);
        }
    }
    // chessdat.dat first, then the pictures by name.
    std::sort(taken.begin(), taken.end(), [](const std::string& a, const std::string& b) {
        return (a == "chessdat.dat") != (b == "chessdat.dat") ? a == "chessdat.dat" : a < b;
    });
    auto list = [](const std::vector<std::string>& items) {
        std::string text;
        for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
        return text;
    };
    std::string line = "gambolix: ";
    if (taken.empty())
        line += "the mod " + shownName(dir) +
                " holds none of the game's files (gambolix-pic --help lists their names); the "
                "data set plays alone";
    else
        line += "from the mod " + shownName(dir) + ": " + list(taken);
    if (!leadOut.empty()) line += "; not taken, as links that lead out of it: " + list(leadOut);
    std::cerr << line << '\n';
    return true;
}

GameHooks replayerHooks(Replayer& replayer) {
    return {
        .inPlay =
            [&replayer](const Game* game) {
                if (!game) {
                    replayer.setBoardProbe(nullptr);
                    replayer.setProgramCopier(nullptr);
                    return;
                }
                replayer.setBoardProbe([game] { return game->positionDigest(); },
                                       [game] { return game->positionText(); });
                replayer.setProgramCopier(
                    [game] { return std::shared_ptr<const void>(std::make_shared<Game>(*game)); });
            },
        .beginReplay =
            [&replayer] { return std::static_pointer_cast<const Game>(replayer.beginReplay()); },
        .endReplay = [&replayer] { replayer.endReplay(); },
    };
}

RunEnd runGames(Pc& pc, const GameHooks& hooks, const Options* hintFor) {
    auto inPlay = [&](const Game* game) {
        if (hooks.inPlay) hooks.inPlay(game);
    };
    RunEnd end;
    try {
        std::shared_ptr<const Game> from;
        for (;;) {
            Game game = from ? Game(*from) : Game(pc.machine());
            const bool resumed = from != nullptr;
            from.reset();
            inPlay(&game);
            try {
                if (resumed)
                    game.resumeAtPass();
                else
                    game.run();
                inPlay(nullptr);
                return end;
            } catch (const RestartRequest&) {
                inPlay(nullptr);
                if (hooks.beginReplay) from = hooks.beginReplay();
            } catch (...) {
                inPlay(nullptr);
                if (hooks.endReplay) hooks.endReplay();
                throw;
            }
        }
    } catch (const QuitRequest& q) {
        end.kind = RunEnd::Quit;
        end.status = q.status;
    } catch (const ScriptError& e) {
        // A FIFO's script is checked as it comes: a bad line ends the run where it stands.
        end = {RunEnd::ScriptFault, 2, "gambolix: " + e.message};
        std::cerr << end.line << '\n';
    } catch (const FatalError& e) {
        // Standard error first: a closed or stalled standard output must not hold the report up.
        end = {RunEnd::Fatal, 1, fatalReportLine(e)};
        std::cerr << end.line << '\n';
        if (hintFor && e.text() == kFileNotFound && e.file() == kGameDataFile &&
            ::isatty(STDERR_FILENO))
            std::cerr << dataFolderHint(*hintFor) << '\n';
        std::cout.flush();
        showFatalReport(pc.screen, e);
    } catch (const ProgramStop& s) {
        end = {RunEnd::Stopped, s.status, "gambolix: " + s.message};
        std::cerr << end.line << '\n';
        std::cout.flush();
        if (pc.screen.graphicsOn())
            pc.screen.print(s.message, true);
        else
            std::cout << s.message << std::endl;
    }
    return end;
}

PcSettings pcSettings(const Options& o) {
    return {.mousePresent = !o.noMouse,
            .virtualClock = true,
            .clockStartMs = o.clockMs,
            .console = &std::cout};
}

std::optional<SessionPlan> sessionPlan(const Options& o) {
    auto refuse = [](const std::string& why) -> std::optional<SessionPlan> {
        std::cerr << "gambolix: " << why << '\n';
        return std::nullopt;
    };
    SessionPlan plan;
    if (!o.watchFile.empty()) {
        // Watched: the file plays as a script, its clock lines setting the clock. Only what
        // --resume takes, a journal or a recording in a regular file, checked whole first (so no
        // shot line: a watched session writes no files).
        if (const auto why = notARecordingWhy(o.watchFile))
            return refuse("cannot watch " + shownName(o.watchFile) + ": " + *why);
        try {
            plan.watch = std::make_unique<ScriptPlayer>(
                std::make_unique<ScriptFile>(
                    o.watchFile,
                    ScriptFile::Options{.fifoToo = false, .refuseShots = true, .recording = true}),
                0);
        } catch (const ScriptError& e) {
            return refuse(e.message);
        }
        return plan;
    }
    // No file of the program's ever takes a journal's place.
    const std::string folder = userFolder(UserFolder::State);
    for (const auto& [option, named] :
         {std::pair{"--record", &o.record}, {"--shot", &o.shot}, {"--audio", &o.audioFile}}) {
        if (const auto clash = journalClash(folder, option, *named)) return refuse(*clash);
    }
    plan.record = o.record;
    plan.journal = !o.headless && !o.noJournal;
    plan.journalFolder = folder;
    plan.keptJournals = o.keptJournals;
    plan.room = o.inRoom();
    if (o.resume) {
        std::string refusal;
        plan.resume = findResumed(folder, o.resumeFile, &refusal);
        if (!refusal.empty()) return refuse(refusal);
    }
    return plan;
}

RunEnd playSession(Session& session, const Options* hintFor) {
    const RunEnd end =
        runGames(session.pc(), session.undoable() ? replayerHooks(session.replayer()) : GameHooks{},
                 hintFor);
    session.finish();
    return end;
}

int runGuarded(const std::function<int()>& program) {
    try {
        return program();
    } catch (const std::bad_alloc&) {
        // Out of memory anywhere: said plainly, and never taken for a success.
        static const char kOutOfMemory[] = "gambolix: out of memory\n";
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, kOutOfMemory, sizeof kOutOfMemory - 1);
        return 1;
    }
}

}  // namespace gx
