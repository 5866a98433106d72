// Gambolix in a browser tab: the web host, the machine and the game, wired as main.cpp wires the
// window. The data set is the one bundled with the page (in the module's memory file system at
// /data) until the player drops another on the page; each run ends in a state the page shows,
// from which the player starts the next.
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>

#include "game/shell/fatal_report.h"
#include "game/shell/game.h"
#include "host/web/web_host.h"
#include "machine/errors.h"
#include "machine/pc.h"

using namespace gx;

namespace {

constexpr const char* kBundledData = "/data";

// One run of the program on the data set in `dir`; returns the folder for the next run.
std::string runOnce(const std::string& dir) {
    Files files;
    try {
        files = Files(dir);
    } catch (const std::system_error& e) {
        // The page made the folder; should it still be missing, the run fails as a missing data
        // file would.
        std::cerr << "gambolix: " << dir << ": " << e.code().message() << '\n';
    }
    Pc pc(std::move(files), {.mousePresent = true, .virtualClock = false, .console = &std::cout});
    WebHost host(pc.screen, pc.keyboard, pc.mouse, pc.fm);
    pc.attach(host);
    Game game(pc.machine());
    try {
        game.run();
        return host.finish(WebEnd::Left, "");
    } catch (const QuitRequest&) {
        return host.finish(WebEnd::Replaced, "");
    } catch (const FatalError& e) {
        std::cout.flush();
        const std::string line = fatalReportLine(e);
        std::cerr << line << '\n';
        showFatalReport(pc.screen, e);
        return host.finish(WebEnd::Failed, line);
    } catch (const ProgramStop& s) {
        std::cout.flush();
        std::cerr << "gambolix: " << s.message << '\n';
        if (pc.screen.graphicsOn())
            pc.screen.print(s.message, true);
        else
            std::cout << s.message << std::endl;
        return host.finish(WebEnd::Stopped, "gambolix: " + s.message);
    }
}

}  // namespace

int main() {
    std::string dir = kBundledData;
    // The page never ends the program: each run ends in a state from which the next begins.
    for (;;) dir = runOnce(dir);
}
