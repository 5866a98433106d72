#include "room_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "headless_run.h"
#include "host/net/lockstep.h"
#include "host/net/nats_channel.h"
#include "host/net/room_address.h"
#include "host/net/room_code.h"
#include "host/net/room_host.h"
#include "host/net/room_link.h"
#include "host/net/room_seal.h"
#include "host/net/room_side.h"
#include "host/net/script_side.h"
#include "host/options/settings.h"
#include "host/overlay/code_prompt.h"
#include "host/replay/session.h"
#include "host/window/window_host.h"
#include "host/window/window_run.h"
#include "machine/clock.h"
#include "machine/pc.h"
#include "program.h"

namespace gx {
namespace {

constexpr char kDefaultServer[] = "nats://127.0.0.1:4222";

// The window as a participant (host/net/room_side.h), with what its picture says of the room: a
// new room's code until someone else has come in, and that the link is lost, with the reason,
// while it is.
class WindowSide : public HandSide {
  public:
    WindowSide(WindowHost& window, Hand& hand, Pc& pc, RoomHost& room, const RoomLink& link)
        : HandSide(window, hand, pc.mouse, room), window_(window), link_(link) {
        window_.setRecorder(&recorder());
        window_.setUndoRedo([&room] { room.sendEdit(true, SystemClock().now()); },
                            [&room] { room.sendEdit(false, SystemClock().now()); });
    }
    void setBanner(std::string text) {
        banner_ = std::move(text);
        if (!lost_) window_.banner(banner_);
    }
    void linkChanged(bool lost) override {
        lost_ = lost;
        shownLost_ = lost ? lostText() : "";
        window_.banner(lost ? shownLost_ : banner_);
    }

  private:
    // The reason may come, or change, while the link is lost.
    void held() override {
        if (lost_ && lostText() != shownLost_) linkChanged(true);
    }
    std::string lostText() const {
        const std::string why = link_.trouble();
        if (!link_.reached())
            return "Cannot reach the room's server" + (why.empty() ? "" : " (" + why + ")") +
                   ", retrying";
        return "Connection lost" + (why.empty() ? "" : " (" + why + ")") + ", retrying";
    }

    WindowHost& window_;
    const RoomLink& link_;
    std::string banner_;
    std::string shownLost_;
    bool lost_ = false;
};

// A line of standard input, read a byte at a time so that nothing after it is taken from whoever
// reads on (a script on standard input). Nothing when the input ends, or fails, before a line; a
// line longer than any code is cut, so that endless input without a newline ends too.
std::optional<std::string> inputLine() {
    constexpr size_t kLongest = 256;
    std::string line;
    for (char c; line.size() <= kLongest;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.empty() ? std::nullopt : std::optional(line);
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

// A code typed at standard input, for --join or --watch without one headless: its first line,
// with a prompt when that is a terminal (whose echo is left as it is). Nothing, said, when the
// input gives no line. Asked for, the code stays out of the command line, which every user of the
// machine can read.
std::optional<std::string> typedCode(const Options& o) {
    if (::isatty(STDIN_FILENO)) std::cerr << "gambolix: the room's code: " << std::flush;
    std::optional<std::string> typed = inputLine();
    if (!typed) {
        std::cerr << "gambolix: no room code came on standard input ("
                  << (o.watchRoom ? "--watch" : "--join")
                  << " without a code reads it there, one line)\n";
        return std::nullopt;
    }
    // Blanks around it, and a line's carriage return, are no part of it.
    const size_t first = typed->find_first_not_of(" \t\r");
    typed->erase(0, first == std::string::npos ? typed->size() : first);
    typed->erase(typed->find_last_not_of(" \t\r") + 1);
    return typed;
}

// The page the window asks for a code on, for --join or --watch without one.
CodePrompt codePrompt(const Options& o) {
    CodePrompt prompt;
    prompt.title = o.watchRoom ? "Watch a room" : "Join a room";
    prompt.question = "The room's code:";
    prompt.enter = o.watchRoom ? "watch" : "join";
    prompt.refusal = "That is no room code: a room's code is " + std::to_string(kRoomCodeChars) +
                     " letters and digits, as the room shows it.";
    return prompt;
}

// The room's code, made or given, or typed on standard input headless; "" when the window is to
// ask for it. Nothing, said, with *status, when there is none.
std::optional<std::string> startingCode(const Options& o, int* status) {
    *status = 2;
    if (o.newRoom) {
        try {
            return newRoomCode();
        } catch (const std::exception& e) {
            std::cerr << "gambolix: cannot make a room: " << e.what() << '\n';
            *status = 1;
            return std::nullopt;
        }
    }
    if (o.roomCode.empty() && !o.headless) return "";
    const std::optional<std::string> typed = o.roomCode.empty() ? typedCode(o) : o.roomCode;
    if (!typed) return std::nullopt;
    std::optional<std::string> normal = normalRoomCode(*typed);
    if (!normal)
        std::cerr << "gambolix: that is no room code: a room's code is " << kRoomCodeChars
                  << " letters and digits, as the room shows it\n";
    return normal;
}

// The page's address for the room: the page and the WebSocket on the first server's host, or
// GAMBOLIX_PAGE's page and GAMBOLIX_PAGE_SERVER's WebSocket.
std::string pageUrlFor(const RoomLinkSettings& ls, const std::string& code) {
    const char* page = std::getenv("GAMBOLIX_PAGE");
    const char* pageServer = std::getenv("GAMBOLIX_PAGE_SERVER");
    return roomPageUrl(*parseServer(ls.servers[0]), code, page ? page : "",
                       pageServer ? pageServer : "");
}

// The servers --server names (or the default one), for the room's link; nothing, said, when an
// address is none.
std::optional<RoomLinkSettings> serverSettings(const Options& o) {
    RoomLinkSettings ls = roomLinkSettings(serverList(o.server.empty() ? kDefaultServer : o.server),
                                           RoomKeys{}, {}, o.ca);
    if (const std::string why = RoomLink::settingsTrouble(ls); !why.empty()) {
        std::cerr << "gambolix: " << why << '\n';
        return std::nullopt;
    }
    return ls;
}

// A new room made headless: its code and the page's link on standard output, and done.
int sayNewRoom(const std::string& code, const std::string& link) {
    std::cout << code << '\n' << link << '\n';
    return std::cout.flush() ? 0 : 1;
}

// The room of `code` on the servers: its link, the channel over it (a watcher's sends nothing)
// and the lockstep its stream is read through.
struct RoomConnection {
    RoomConnection(const Options& o, const RoomLinkSettings& servers, const std::string& code)
        : keys(roomKeys(code)),
          link(withWake(o, roomLinkSettings(servers.servers, keys, {}, o.ca))),
          channel(link, keys, o.watchRoom ? std::nullopt : std::optional(SenderKey::generate())) {}
    // The window is woken when a message comes.
    static RoomLinkSettings withWake(const Options& o, RoomLinkSettings ls) {
        if (!o.headless) ls.wake = [] { WindowHost::wake(); };
        return ls;
    }

    RoomKeys keys;
    Lockstep lockstep;
    RoomLink link;
    NatsChannel channel;
};

// The script played as this participant, headless; none, said, when it cannot be read.
std::unique_ptr<ScriptSide> scriptSide(const Options& o, Pc& pc, RoomHost& room, RoomLink& link) {
    try {
        return std::make_unique<ScriptSide>(openScript(o.script), o.gap, o.clockMs, pc, room, link);
    } catch (const ScriptError& e) {
        std::cerr << "gambolix: " << e.message << '\n';
        return nullptr;
    }
}

// A window's journal keeps as many as the settings say, as in a window of one's own; none
// removed when they could not all be read.
void keepAsSettingsSay(const Options& o, SessionPlan& plan) {
    if (!plan.journal || plan.journalFolder.empty()) return;
    const SettingsFile settingsFile(settingsPath(), std::cerr);
    Options kept = o;
    settingsFile.settings().applyTo(&kept);
    plan.keptJournals = settingsFile.mayPrune() ? kept.keptJournals : 0;
}

// The window's side, and what it says of the room: a new room's code shows until someone else
// has come in; a room joined is said for a moment.
std::unique_ptr<WindowSide> windowSide(const Options& o, Session& session, WindowHost& window,
                                       Hand& hand, RoomHost& room, const RoomLink& link,
                                       const std::string& code, const std::string& pageUrl) {
    if (JournalFile* journal = session.journalFile()) sayWhenTheJournalStops(*journal, window);
    auto side = std::make_unique<WindowSide>(window, hand, session.pc(), room, link);
    if (o.newRoom)
        side->setBanner("Room " + code + "  Join with gambolix --join and the code, or " + pageUrl);
    else
        window.notice(std::string(o.watchRoom ? "Watching" : "In") + " room " + code);
    room.setAppliedHeard(
        [&side = *side, self = room.senderId(), shown = true](const Applied& a) mutable {
            if (shown && a.sender != self) {
                shown = false;
                side.setBanner("");
            }
        });
    return side;
}

}  // namespace

int runRoom(const Options& o, Files files) {
    std::optional<SessionPlan> plan = sessionPlan(o);
    if (!plan) return 2;
    // The code: made, given, or asked for, never said on standard error nor written anywhere.
    int status = 0;
    std::optional<std::string> code = startingCode(o, &status);
    if (!code) return status;
    // The servers, before anything opens: an address that is none is a usage error.
    const std::optional<RoomLinkSettings> servers = serverSettings(o);
    if (!servers) return 2;
    Pc pc(std::move(files), pcSettings(o));
    Hand hand;
    // The window opens first, so that a code not given can be asked for in it; given up, the
    // run ends as leaving does.
    std::unique_ptr<WindowHost> window;
    if (!o.headless &&
        !(window = openWindow(o.window, pc.screen, hand.keyboard, hand.mouse, pc.fm)))
        return 1;
    if (code->empty())
        code =
            window->askCode(codePrompt(o), [](const std::string& t) { return normalRoomCode(t); });
    if (!code) return 0;
    const std::string link = pageUrlFor(*servers, *code);
    if (o.newRoom && o.headless) return sayNewRoom(*code, link);
    RoomConnection connection(o, *servers, *code);
    // What was applied, written down: --record's file, and in the window the journal.
    keepAsSettingsSay(o, *plan);
    Session session(std::move(*plan), pc);
    RoomHost room(pc, session.replayer(), connection.channel, connection.lockstep);
    room.setRecorder(&session.recorder());
    session.play(room, [&room](const InputState& s) { room.takeOver(s); });
    const std::unique_ptr<ScriptSide> script =
        o.headless ? scriptSide(o, pc, room, connection.link) : nullptr;
    if (o.headless && !script) return 2;
    const std::unique_ptr<WindowSide> side =
        window ? windowSide(o, session, *window, hand, room, connection.link, *code, link)
               : nullptr;
    room.setSide(script ? static_cast<RoomSide*>(script.get()) : side.get());

    const RunEnd end = playSession(session, &o);
    if (window && (end.kind == RunEnd::Fatal || end.kind == RunEnd::Stopped))
        window->waitForKeyOrClose();
    status = end.status;
    // No server was ever reached: there is no frame of the room's to write.
    if (script && status == ScriptSide::kGaveUpStatus && !connection.link.reached()) return status;
    if (script && script->shotFailed() && status == 0) status = 1;
    if (session.recordFailed() && status == 0) status = 1;
    return withShot(pc.screen, o.shot, status);
}

}  // namespace gx
