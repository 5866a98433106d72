// Gambolix in a browser tab: the web host, the machine and the game. The data set is the one
// bundled with the page (in the module's memory file system at /data) until the player drops
// another on the page; each run ends in a state the page shows, from which the player starts the
// next.
#include <iostream>
#include <string>
#include <system_error>

#include "host/net/lockstep.h"
#include "host/net/room_host.h"
#include "host/replay/replayer.h"
#include "host/web/web_host.h"
#include "host/web/web_room.h"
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

// One run of the program in the room the page's address names: fed by the room's stream alone,
// the page's own input sent to the room.
std::string runInRoom(const std::string& dir) {
    Files files;
    try {
        files = Files(dir);
    } catch (const std::system_error& e) {
        std::cerr << "gambolix: " << dir << ": " << e.code().message() << '\n';
    }
    Pc pc(std::move(files), {.mousePresent = true, .virtualClock = true, .console = &std::cout});
    Pc hand;
    WebHost host(pc.screen, hand.keyboard, hand.mouse, pc.fm);
    Replayer replayer(pc);
    Lockstep lockstep;
    WebChannel channel;
    RoomHost room(pc, replayer, channel, lockstep);
    WebSide side(host, pc, hand, room);
    room.setSide(&side);
    replayer.setLive(room, [&room](const InputState& s) { room.takeOver(s); });
    pc.attach(replayer);
    GameHooks hooks{
        .inPlay =
            [&replayer](const Game* game) {
                if (!game) return replayer.setBoardProbe(nullptr);
                replayer.setBoardProbe([game] { return game->positionDigest(); },
                                       [game] { return game->positionText(); });
            },
        .beginReplay = [&replayer] { replayer.beginReplay(); },
        .endReplay = [&replayer] { replayer.endReplay(); },
    };
    const RunEnd end = runGames(pc, hooks, nullptr);
    // Leaving the room (Esc) ends the run as Esc does at one PC.
    if (end.kind == RunEnd::Left || end.kind == RunEnd::Quit) return host.finish(WebEnd::Left, "");
    return host.finish(end.kind == RunEnd::Fatal ? WebEnd::Failed : WebEnd::Stopped, end.line);
}

}  // namespace

int main() {
    std::string dir = kBundledData;
    // A room the page's address names is played in from the first run on.
    if (webRoomAsked()) dir = runInRoom(dir);
    // The page never ends the program: each run ends in a state from which the next begins.
    for (;;) dir = runOnce(dir);
}
