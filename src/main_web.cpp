// Gambolix in a browser tab: the web host, the machine and the game. The data set is the one
// bundled with the page (in the module's memory file system at /data) until the player drops
// another on the page; each run ends in a state the page shows, from which the player starts the
// next.
#include <iostream>
#include <string>
#include <system_error>

#include "host/web/web_host.h"
#include "program.h"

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
    const RunEnd end = runGames(pc, {}, nullptr);
    switch (end.kind) {
        case RunEnd::Left:
            return host.finish(WebEnd::Left, "");
        case RunEnd::Quit:
            return host.finish(WebEnd::Replaced, "");
        case RunEnd::Fatal:
            return host.finish(WebEnd::Failed, end.line);
        case RunEnd::ScriptFault:
        case RunEnd::Stopped:
            break;
    }
    return host.finish(WebEnd::Stopped, end.line);
}

}  // namespace

int main() {
    std::string dir = kBundledData;
    // The page never ends the program: each run ends in a state from which the next begins.
    for (;;) dir = runOnce(dir);
}
