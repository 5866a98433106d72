// gambolix: the headless runner, and the door to the window. A run in a window is the window
// program's (gambolix-window, the same program with SDL), kept apart so that a headless run
// loads none of SDL; it stands beside this one in the build, and in the library folder of an
// install.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "headless_run.h"
#include "program.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto options = gx::startProgram(argc, argv, &status);
    if (!options) return status;
    if (options->listJournals) return gx::listKeptGames();
    // The window program finds its data set itself. A room's run, headless too, is the window
    // program's: this one links no network client.
    if (!options->headless || options->inRoom()) runWindowProgram(argv);
    auto files = gx::dataFiles(*options);
    if (!files) return 2;
    return gx::runGuarded([&] { return gx::runHeadless(*options, std::move(*files)); });
}
