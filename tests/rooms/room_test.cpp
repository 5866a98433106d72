// Rooms played through the whole program on a real server: headless participants with scripts
// of their own, paced by the wall clock, each ending on a shot; every participant of a room must
// end on the same frame, pixel for pixel, whatever the network did meanwhile.
#include <gtest/gtest.h>
#include <nats/nats.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "host/net/room_server_setup.h"
#include "nats_peer.h"
#include "rooms.h"

namespace gx::test {
namespace {

// The scripts: A moves e2-e4 at about 0.5 s, then g1-f3 at 8.5 s; B e7-e5 at 4.5 s, then b8-c6 at
// 12.5 s, so that no two players' moves meet even on a busy machine, where one may join a second
// or two after the other (two at once would be one pointer's to take, and the other's dropped);
// each ends with 4 s without input. A watcher stays as long as both.
const char* const kScriptA =
    "gap 5\nwait 50\n"
    "move 442 150\nclick left\nmove 442 110\nclick right\n"
    "wait 800\n"
    "move 522 170\nclick left\nmove 482 130\nclick right\n"
    "wait 800\n";
const char* const kScriptB =
    "wait 450\ngap 5\n"
    "move 442 50\nclick left\nmove 442 90\nclick right\n"
    "wait 800\n"
    "move 322 10\nclick left\nmove 362 50\nclick right\n"
    "wait 400\n";
// The same four moves at one PC, for the board they leave.
const char* const kAllFour =
    "move 442 150\nclick left\nmove 442 110\nclick right\n"
    "move 442 50\nclick left\nmove 442 90\nclick right\n"
    "move 522 170\nclick left\nmove 482 130\nclick right\n"
    "move 322 10\nclick left\nmove 362 50\nclick right\nwait 300\n";

class Rooms : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveProgram("nats-server")) GTEST_SKIP() << "nats-server is not installed";
        isolated = ownNetwork();
        dir.write("a.script", kScriptA);
        dir.write("b.script", kScriptB);
        dir.write("w.script", "wait 1800\n");
        dir.write("all.script", kAllFour);
    }

    // A fresh room's code, as gambolix --new-room --headless prints it.
    std::string newCode() {
        const Outcome o = runIn(dir.path(), "'" GX_GAME "' --new-room --headless");
        EXPECT_EQ(o.status, 0) << o.err;
        const std::string code = o.out.substr(0, o.out.find('\n'));
        EXPECT_TRUE(normalRoomCode(code)) << code;
        return code;
    }
    // A participant: --join (or --watch) CODE with a script, ending on NAME.png.
    Process join(const std::string& code, const std::string& name, const std::string& script,
                 const std::string& servers, bool watch = false, const std::string& extra = "") {
        return Process::start("env XDG_STATE_HOME='" + dir.path().string() +
                                  "/state' XDG_CONFIG_HOME='" + dir.path().string() +
                                  "/config' '" GX_GAME "' --data '" GX_DATA_DIR
                                  "' --headless --server " +
                                  servers + (watch ? " --watch " : " --join ") + code +
                                  " --script '" + (dir.path() / script).string() + "' --shot '" +
                                  (dir.path() / (name + ".png")).string() + "' " + extra,
                              dir.path(), name);
    }
    fs::path shot(const std::string& name) const { return dir.path() / (name + ".png"); }
    std::string png(const std::string& name) const { return slurp(shot(name)); }

    // The board the four moves leave at one PC.
    std::vector<uint8_t> fourMovesBoard() {
        const Outcome o = runIn(dir.path(), "'" GX_GAME "' --data '" GX_DATA_DIR
                                            "' --headless --script all.script --shot all.png");
        EXPECT_EQ(o.status, 0) << o.err;
        return boardOf(shot("all"));
    }

    TempDir dir;
    bool isolated = false;
};

TEST_F(Rooms, TwoPlayersAndAWatcherEndOnOneBoardAndTheRecordingReplaysToIt) {
    Server server(dir.path(), freePort());
    server.start();
    const std::string code = newCode();
    Process a = join(code, "a", "a.script", server.url());
    Process b = join(code, "b", "b.script", server.url());
    Process w = join(code, "w", "w.script", server.url(), true,
                     "--record '" + (dir.path() / "w.rec").string() + "'");
    EXPECT_EQ(a.wait(), 0) << a.errors();
    EXPECT_EQ(b.wait(), 0) << b.errors();
    EXPECT_EQ(w.wait(), 0) << w.errors();
    ASSERT_FALSE(png("a").empty());
    EXPECT_EQ(png("a"), png("b"));
    EXPECT_EQ(png("a"), png("w"));
    EXPECT_EQ(boardOf(shot("a")), fourMovesBoard());
    // The watcher's recording plays the room again at one PC, to the same frame.
    const Outcome replay = runIn(dir.path(), "'" GX_GAME "' --data '" GX_DATA_DIR
                                             "' --headless --script w.rec --shot r.png");
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(png("r"), png("w"));
    // Nothing was said of the code.
    for (const Process* p : {&a, &b, &w}) {
        EXPECT_EQ(p->errors().find(code), std::string::npos);
        EXPECT_EQ(slurp(p->out).find(code), std::string::npos);
    }
}

// --join without a code reads it as a line of standard input, through gambolix's hand-over to the
// window program: typed as it is read out, it joins the room of that code; a line that is no code,
// or no line, ends the run with a usage error. A prompt is written for a terminal alone, and no
// row says the code back.
TEST_F(Rooms, ACodeOnStandardInputJoinsItsRoom) {
    Server server(dir.path(), freePort());
    server.start();
    dir.write("one.script", "gap 5\nmove 442 150\nclick left\nwait 50\n");
    const std::string noCode =
        "gambolix: that is no room code: a room's code is 24 letters and digits, as the room "
        "shows it\n";
    struct Case {
        const char* what;
        std::function<std::string(const std::string& code)> input;
        int status;
        std::string err;  // for a terminal, the output of both
        bool terminal = false;
    } cases[] = {
        {"the code", [](const std::string& c) { return c + "\n"; }, 0, ""},
        {"lower case, blanks for dashes, a CRLF line",
         [](const std::string& c) {
             std::string typed;
             for (char ch : c) typed += ch == '-' ? ' ' : static_cast<char>(std::tolower(ch));
             return "\t " + typed + " \r\n";
         },
         0, ""},
        {"no line's end", [](const std::string& c) { return c; }, 0, ""},
        {"a code short of a group", [](const std::string& c) { return c.substr(5) + "\n"; }, 2,
         noCode},
        {"a blank line", [](const std::string&) { return "\nmore\n"; }, 2, noCode},
        {"nothing", [](const std::string&) { return ""; }, 2,
         "gambolix: no room code came on standard input (--join without a code reads it there, "
         "one line)\n"},
        {"from a terminal", [](const std::string& c) { return c + "\n"; }, 0,
         "gambolix: the room's code: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string code = newCode();
        dir.write("input.txt", c.input(code));
        const std::string run = "'" GX_GAME "' --data '" GX_DATA_DIR "' --headless --server " +
                                server.url() + " --join --script one.script";
        // script(1) gives the game a terminal, which echoes what is typed, as terminals do.
        const Outcome o =
            c.terminal ? runIn(dir.path(), "script -qec \"" + run + "\" /dev/null <input.txt",
                               Output::Together)
                       : runIn(dir.path(), run + " <input.txt");
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.terminal) {
            EXPECT_NE(o.out.find(c.err), std::string::npos) << o.out;
            EXPECT_EQ(o.out.find(c.err), o.out.rfind(c.err)) << o.out;
        } else {
            EXPECT_EQ(o.err, c.err);
            EXPECT_EQ(o.out.find(code), std::string::npos);
        }
        EXPECT_EQ(readRoom({server.url()}, code, c.status == 0 ? 1 : 0, 5).empty(), c.status != 0)
            << "the room of the code was not joined";
    }
}

// A plays e2-e4, then g1-f3 four seconds on; a watcher watches. Once A's first move is in the
// stream, an undo that would take it back is put in, tampered with in each row's way, or sealed
// with the room's key under A's id: every participant drops it alike, the move stays and A's
// next one reaches every board; or, for the room's own undo in the last row, all take the first
// move back.
TEST_F(Rooms, TamperedMessagesAreDroppedByEveryParticipantAlike) {
    Server server(dir.path(), freePort());
    server.start();
    const std::string knight = "move 522 170\nclick left\nmove 482 130\nclick right\n";
    dir.write("two.script",
              "gap 5\nwait 50\nmove 442 150\nclick left\nmove 442 110\nclick right\n"
              "wait 400\n" +
                  knight + "wait 500\n");
    dir.write("still.script", "wait 1200\n");
    dir.write("both.script",
              "move 442 150\nclick left\nmove 442 110\nclick right\n" + knight + "wait 300\n");
    dir.write("knight.script", knight + "wait 300\n");
    std::map<std::string, std::vector<uint8_t>> boards;
    for (const char* name : {"both", "knight"}) {
        const Outcome o =
            runIn(dir.path(), "'" GX_GAME "' --data '" GX_DATA_DIR "' --headless --script " +
                                  std::string(name) + ".script --shot " + name + ".png");
        ASSERT_EQ(o.status, 0) << o.err;
        boards[name] = boardOf(shot(name));
    }

    const std::string undo = "clock 12:00:00.00\nundo 0\n";
    const RoomKeys elsewhere = roomKeys(newRoomCode());
    auto sealer = [](const RoomKeys& k) { return Sealer(k.key, k.subject, SenderKey::generate()); };
    struct Row {
        const char* what;
        // The message put in once A's move is there; `room` is the room's keys, `early` a
        // message of the room's own put in before anyone came, `a` A's public key.
        std::function<std::vector<uint8_t>(const RoomKeys& room, const std::vector<uint8_t>& early,
                                           const SenderPublicKey& a)>
            make;
        bool dropped;
    };
    const Row rows[] = {
        {"a bit of the ciphertext",
         [&](const RoomKeys& k, auto&, auto&) {
             auto m = sealer(k).seal(undo);
             m[kSealHead + 3] ^= 0x20;
             return m;
         },
         true},
        {"the tag",
         [&](const RoomKeys& k, auto&, auto&) {
             auto m = sealer(k).seal(undo);
             m[m.size() - kSealSignature - 1] ^= 1;
             return m;
         },
         true},
        {"the nonce",
         [&](const RoomKeys& k, auto&, auto&) {
             auto m = sealer(k).seal(undo);
             m[kSealHead - 1] ^= 2;
             return m;
         },
         true},
        {"the signature",
         [&](const RoomKeys& k, auto&, auto&) {
             auto m = sealer(k).seal(undo);
             m.back() ^= 1;
             return m;
         },
         true},
        {"the subject: sealed for another room",
         [&](const RoomKeys& k, auto&, auto&) {
             return Sealer(k.key, elsewhere.subject, SenderKey::generate()).seal(undo);
         },
         true},
        {"a wrong code",
         [&](const RoomKeys& k, auto&, auto&) {
             return Sealer(elsewhere.key, k.subject, SenderKey::generate()).seal(undo);
         },
         true},
        {"a counter replayed", [](const RoomKeys&, auto& early, auto&) { return early; }, true},
        {"a poll with a file in it",
         [&](const RoomKeys& k, auto&, auto&) {
             return sealer(k).seal("clock 12:00:00.00\nshot x.png\nundo 0\n");
         },
         true},
        // Were it taken, A's every later message would be stale: its next move would be lost.
        {"one with the code, under A's id with the highest counter",
         [&](const RoomKeys& k, auto&, const SenderPublicKey& a) {
             return sealMessage(k.key, k.subject, a, 0xffffffff, undo, SenderKey::generate());
         },
         true},
        {"the room's own undo, untouched",
         [&](const RoomKeys& k, auto&, auto&) { return sealer(k).seal(undo); }, false},
    };
    struct Running {
        std::string code;
        Process a, w;
        std::thread tamperer;
    };
    std::vector<Running> running(std::size(rows));
    const std::vector<std::string> servers{server.url()};
    for (size_t i = 0; i < std::size(rows); ++i) {
        Running& r = running[i];
        r.code = newRoomCode();
        const RoomKeys k = roomKeys(r.code);
        // The room's own undo, before anyone came: it takes nothing back then.
        const std::vector<uint8_t> early = sealer(k).seal(undo);
        {
            RoomLink put(roomLinkSettings(servers, k));
            put.send(early, "early");
            for (int t = 0; t < 500 && put.acknowledged() < 1; ++t)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(put.acknowledged(), 1u);
        }
        const std::string n = std::to_string(i);
        r.a = join(r.code, "a" + n, "two.script", server.url());
        r.w = join(r.code, "w" + n, "still.script", server.url(), true);
        r.tamperer = std::thread([&, i, k, early] {
            // Waits for A's first two releases to be in the stream, then puts the row's message
            // in.
            RoomLink link(roomLinkSettings(servers, k));
            Opener open(k.key, k.subject);
            SenderPublicKey a{};
            int releases = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (releases < 2 && std::chrono::steady_clock::now() < until) {
                StreamMessage m;
                if (!link.next(&m)) {
                    link.wait(50'000'000);
                    continue;
                }
                std::string plain;
                uint64_t sender = 0;
                uint32_t counter = 0;
                if (open.open(m.data.data(), m.data.size(), &plain, &sender, &counter) ==
                        Opened::Ok &&
                    plain.find("\nup\n") != std::string::npos) {
                    ++releases;
                    std::copy_n(m.data.begin() + 1, a.size(), a.begin());
                }
            }
            link.send(rows[i].make(k, early, a), "tamper");
            for (int t = 0; t < 500 && link.acknowledged() < 1; ++t)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        Running& r = running[i];
        SCOPED_TRACE(rows[i].what);
        r.tamperer.join();
        EXPECT_EQ(r.a.wait(), 0) << r.a.errors();
        EXPECT_EQ(r.w.wait(), 0) << r.w.errors();
        const std::string n = std::to_string(i);
        ASSERT_FALSE(png("a" + n).empty());
        EXPECT_EQ(png("a" + n), png("w" + n));
        EXPECT_TRUE(boardOf(shot("a" + n)) == boards[rows[i].dropped ? "both" : "knight"])
            << (rows[i].dropped ? "not both of A's moves" : "not A's second move alone");
        for (const Process* p : {&r.a, &r.w})
            EXPECT_EQ(p->errors().find("a message of the room was dropped") != std::string::npos,
                      rows[i].dropped)
                << p->errors();
    }
}

// A presses on e2 and holds the button for 18 s, moving the pointer a pixel every half second;
// B plays e7-e5 14 s in. A has held the pointer over 10 s by then: B's first message lets A's
// button go, every participant alike, and B's move reaches every board.
TEST_F(Rooms, AHolderMovingWhileItHoldsIsLetGoTenSecondsOn) {
    Server server(dir.path(), freePort());
    server.start();
    std::string holding = "gap 5\nwait 50\nmove 442 150\ndown left\n";
    for (int i = 0; i < 34; ++i)
        holding += i % 2 ? "wait 50\nmove 442 150\n" : "wait 50\nmove 443 150\n";
    dir.write("hold.script", holding + "up\nwait 300\n");
    const std::string pawn = "move 442 50\nclick left\nmove 442 90\nclick right\n";
    dir.write("pawn.script", "wait 1400\ngap 5\n" + pawn + "wait 600\n");
    dir.write("still.script", "wait 2300\n");
    dir.write("here.script", "move 442 150\nclick left\n" + pawn + "wait 300\n");
    const Outcome here = runIn(dir.path(), "'" GX_GAME "' --data '" GX_DATA_DIR
                                           "' --headless --script here.script --shot here.png");
    ASSERT_EQ(here.status, 0) << here.err;
    const std::string code = newCode();
    Process a = join(code, "a", "hold.script", server.url());
    Process b = join(code, "b", "pawn.script", server.url());
    Process w = join(code, "w", "still.script", server.url(), true);
    EXPECT_EQ(a.wait(), 0) << a.errors();
    EXPECT_EQ(b.wait(), 0) << b.errors();
    EXPECT_EQ(w.wait(), 0) << w.errors();
    ASSERT_FALSE(png("a").empty());
    EXPECT_EQ(png("a"), png("b"));
    EXPECT_EQ(png("a"), png("w"));
    EXPECT_TRUE(boardOf(shot("a")) == boardOf(shot("here"))) << "B's move was left out";
}

// A stranger on the server, connected as any player's client connects (a room user of its own,
// through the public door key), who even knows the victims' room's name: it sees nothing of the
// room, writes nothing into it, makes no stream, lists nothing, and what it may fill (its own
// room, its address's rooms) is bounded; all the while two players and a watcher play on, and
// afterwards a new room opens and plays.
TEST_F(Rooms, AStrangerCanNeitherSeeNorSilenceNorFillNorBlockARoom) {
    constexpr int kRoomsPerAddress = 6;
    Server server(dir.path(), freePort(), "",
                  "--rooms-per-hour 1000 --rooms-per-address " + std::to_string(kRoomsPerAddress));
    server.start();
    const std::string code = newCode();
    const RoomKeys victim = roomKeys(code);
    Process a = join(code, "a", "a.script", server.url());
    Process b = join(code, "b", "b.script", server.url());
    Process w = join(code, "w", "w.script", server.url(), true);
    // The players' first messages are in the stream before the stranger starts.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    NatsPeer s(server.port(), NKey::random(KeyKind::User));
    ASSERT_TRUE(s.connected()) << "a stranger connects as any client does";
    const std::string junk(8000, 'j');
    struct Attack {
        std::string what;
        std::function<void()> run;
        size_t refusals;  // the server's "Permissions Violation" answers it draws
    } attacks[] = {
        {"subscribing to every subject", [&] { s.sub(">"); }, 1},
        {"subscribing to every inbox", [&] { s.sub("_INBOX.>"); }, 1},
        {"subscribing to the victims' inboxes", [&] { s.sub(roomInboxPrefix(victim.name) + ".>"); },
         1},
        {"subscribing to every room's subject", [&] { s.sub("gbx.*.in"); }, 1},
        {"subscribing to the victims' subject", [&] { s.sub(victim.subject); }, 1},
        {"subscribing to JetStream's subjects", [&] { s.sub("$JS.>"); }, 1},
        {"publishing into the room with its next message ids",
         [&] {
             for (int i = 1; i <= 50; ++i)
                 s.pub(victim.subject, junk, "", {{"Nats-Msg-Id", "guess-" + std::to_string(i)}});
         },
         50},
        {"making streams that catch the rooms' subjects",
         [&] {
             for (const char* subjects : {"gbx.*.in", "gbx.>", "_INBOX.>", "$JS.ACK.>"})
                 s.request("$JS.API.STREAM.CREATE.X",
                           std::string(R"({"name":"X","subjects":[")") + subjects + "\"]}", 300);
         },
         4},
        {"listing the streams and the account",
         [&] {
             for (const char* api : {"$JS.API.STREAM.NAMES", "$JS.API.STREAM.LIST", "$JS.API.INFO"})
                 s.request(api, "{}", 300);
         },
         3},
        {"following the victims' stream",
         [&] {
             s.request("$JS.API.CONSUMER.CREATE." + victim.name,
                       R"({"stream_name":")" + victim.name + R"(","config":{}})", 300);
             s.request("$JS.API.STREAM.INFO." + victim.name, "", 300);
         },
         2},
        {"removing the victims' stream",
         [&] { s.request("$JS.API.STREAM.DELETE." + victim.name, "", 300); }, 1},
    };
    for (const Attack& attack : attacks) {
        const size_t before = s.refusals();
        attack.run();
        s.flush();
        EXPECT_EQ(s.refusals() - before, attack.refusals) << attack.what;
    }

    // Filling its own room: what it holds stops at the room's most (16 MB on the tests' servers).
    ASSERT_EQ(s.request(roomOpenSubject(s.name()), ""), std::string("{\"ok\":true}"));
    for (int i = 0; i < 2500; ++i) s.pub("gbx." + s.name() + ".in", junk, s.inbox() + ".ack");
    s.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::optional<std::string> own = s.request("$JS.API.STREAM.INFO." + s.name(), "");
    ASSERT_TRUE(own);
    const size_t stateAt = own->find("\"state\":");
    ASSERT_NE(stateAt, std::string::npos) << *own;
    const std::optional<int64_t> bytes =
        jsonIntField(own->substr(stateAt + 8, own->find('}', stateAt) - stateAt - 7), "bytes");
    ASSERT_TRUE(bytes) << *own;
    EXPECT_LE(*bytes, 16 << 20);
    bool full = false;
    for (const NatsPeer::Message& m : s.messages())
        full |= m.subject == s.inbox() + ".ack" && m.data.find("\"error\"") != std::string::npos;
    EXPECT_TRUE(full) << "its room never said it was full";

    // Filling the server with rooms, from an address of its own, all asked at once (the opener
    // answers several together): so many, then no more.
    std::atomic<int> opened{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 3 * kRoomsPerAddress; ++i)
        askers.emplace_back([&] {
            NatsPeer more(server.port(), NKey::random(KeyKind::User), "127.0.0.9");
            if (!more.connected()) return;
            const std::optional<std::string> answer =
                more.request(roomOpenSubject(more.name()), "");
            opened += answer == std::string("{\"ok\":true}");
        });
    for (std::thread& t : askers) t.join();
    EXPECT_EQ(opened, kRoomsPerAddress);
    // Nothing of the victims' room reached it.
    for (const NatsPeer::Message& m : s.messages())
        EXPECT_EQ(m.subject.find(victim.name), std::string::npos) << m.subject;

    EXPECT_EQ(a.wait(), 0) << a.errors();
    EXPECT_EQ(b.wait(), 0) << b.errors();
    EXPECT_EQ(w.wait(), 0) << w.errors();
    EXPECT_EQ(png("a"), png("b"));
    EXPECT_EQ(png("a"), png("w"));
    EXPECT_EQ(boardOf(shot("a")), fourMovesBoard()) << "a victim's move was lost";
    for (const Process* p : {&a, &b, &w})
        EXPECT_EQ(p->errors().find("dropped"), std::string::npos) << p->errors();

    // A new room opens and plays.
    dir.write("one.script",
              "gap 5\nwait 100\nmove 442 150\nclick left\nmove 442 110\n"
              "click right\nwait 200\n");
    Process n = join(newCode(), "n", "one.script", server.url());
    EXPECT_EQ(n.wait(), 0) << n.errors();
    const Outcome start =
        runIn(dir.path(), "'" GX_GAME "' --data '" GX_DATA_DIR "' --headless --shot start.png");
    EXPECT_NE(boardOf(shot("n")), boardOf(shot("start")))
        << "the new room's move is missing: " << n.errors();
}

// Old rooms go: a room nobody has written to for the idle time is removed, and one never written
// to sooner; a room written to meanwhile stays. (Seconds here; a month and a day by default.)
TEST_F(Rooms, RoomsNobodyWritesToAreRemoved) {
    Server server(dir.path(), freePort(), "",
                  "--idle-seconds 4 --empty-seconds 2 --sweep-seconds 1");
    server.start();
    const RoomKeys old = roomKeys(newRoomCode()), kept = roomKeys(newRoomCode());
    int written = 0;
    auto write = [&](const RoomKeys& k) {
        RoomLink link(roomLinkSettings({server.url()}, k));
        link.send(Sealer(k.key, k.subject, SenderKey::generate()).seal("clock 12:00:00.00\n"),
                  "m" + std::to_string(++written));
        for (int i = 0; i < 500 && link.acknowledged() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return link.acknowledged() == 1;
    };
    ASSERT_TRUE(write(old));
    NatsPeer empty(server.port(), NKey::random(KeyKind::User));
    ASSERT_EQ(empty.request(roomOpenSubject(empty.name()), ""), std::string("{\"ok\":true}"));
    auto there = [&](const std::string& name, const NKey& user) {
        NatsPeer p(server.port(), user);
        const std::optional<std::string> info = p.request("$JS.API.STREAM.INFO." + name, "");
        EXPECT_TRUE(info) << "no answer";
        return info && info->find("stream not found") == std::string::npos;
    };
    const NKey oldUser(KeyKind::User, old.user), keptUser(KeyKind::User, kept.user);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(write(kept));
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    EXPECT_FALSE(there(old.name, oldUser)) << "a room idle for the idle time is still there";
    const std::optional<std::string> emptyInfo =
        empty.request("$JS.API.STREAM.INFO." + empty.name(), "");
    ASSERT_TRUE(emptyInfo);
    EXPECT_NE(emptyInfo->find("stream not found"), std::string::npos)
        << "an empty room is still there";
    EXPECT_TRUE(there(kept.name, keptUser)) << "a room written to was removed";
}

// The stream's leader in a cluster: the name of the server that leads it, once it is there.
std::string streamLeader(const std::vector<std::string>& servers, const std::string& code,
                         const fs::path& dir) {
    natsOptions* opts = nullptr;
    natsOptions_Create(&opts);
    std::vector<const char*> urls;
    for (const std::string& s : servers) urls.push_back(s.c_str());
    natsOptions_SetServers(opts, urls.data(), static_cast<int>(urls.size()));
    // As the room's own user, the one who may read its stream's state.
    const RoomKeys k = roomKeys(code);
    const NKey user(KeyKind::User, k.user);
    const fs::path creds = dir / (k.name + ".creds");
    spit(creds, credentialsText(roomUserToken(user, std::time(nullptr)), user));
    natsOptions_SetUserCredentialsFromFiles(opts, creds.c_str(), nullptr);
    natsOptions_SetCustomInboxPrefix(opts, roomInboxPrefix(k.name).c_str());
    natsConnection* nc = nullptr;
    std::string leader;
    if (natsConnection_Connect(&nc, opts) == NATS_OK) {
        jsCtx* js = nullptr;
        natsConnection_JetStream(&js, nc, nullptr);
        for (int i = 0; i < 200 && leader.empty(); ++i) {
            jsStreamInfo* si = nullptr;
            if (js_GetStreamInfo(&si, js, roomKeys(code).stream.c_str(), nullptr, nullptr) ==
                    NATS_OK &&
                si->Cluster && si->Cluster->Leader)
                leader = si->Cluster->Leader;
            if (si) jsStreamInfo_Destroy(si);
            if (leader.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        jsCtx_Destroy(js);
        natsConnection_Destroy(nc);
    }
    natsOptions_Destroy(opts);
    return leader;
}

// Two players and a watcher while the network fails in each row's way, four seconds in: A's
// second move comes during the fault, B's long after. Everyone ends on one frame with the four
// moves' board, and the stream holds every sender's messages once each, none missing.
TEST_F(Rooms, PlayGoesOnThroughNetworkFaultsWithNothingLostOrDoubled) {
    // B's second move once every fault is over; A's second comes during the fault, at 4 s.
    const std::string late =
        "wait 250\ngap 5\nmove 442 50\nclick left\nmove 442 90\nclick right\n"
        "wait 1300\nmove 322 10\nclick left\nmove 362 50\nclick right\nwait 450\n";
    dir.write("late.script", late);
    dir.write("rejoin.script",
              "wait 1000\ngap 5\nmove 322 10\nclick left\nmove 362 50\nclick right\nwait 450\n");
    dir.write("long.script", "wait 2300\n");
    // A's moves at 0.5 s and 5 s, staying on until B's late move has come and gone.
    dir.write("stay.script",
              "gap 5\nwait 50\nmove 442 150\nclick left\nmove 442 110\nclick right\nwait 450\n"
              "move 522 170\nclick left\nmove 482 130\nclick right\nwait 1600\n");
    const bool canPartition = isolated && haveProgram("nft");
    enum class Fault { ServerKilled, LeaderKilled, Partition, ClientKilled };
    struct Row {
        const char* what;
        Fault fault;
    } rows[] = {
        {"the server killed (kill -9) and started again 2.5 s later", Fault::ServerKilled},
        {"the stream's leader killed in a cluster of three", Fault::LeaderKilled},
        {"a partition of 8 s between the server and everyone", Fault::Partition},
        {"a player killed, and joining again as a new process", Fault::ClientKilled},
    };
    std::vector<std::string> said(std::size(rows));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (rows[i].fault == Fault::Partition && !canPartition) {
            said[i] = "skipped: a partition needs a network namespace of the test's own and nft";
            continue;
        }
        threads.emplace_back([&, i] {
            const Row& row = rows[i];
            const std::string n = std::to_string(i);
            std::vector<std::unique_ptr<Server>> servers;
            std::vector<std::string> urls;
            if (row.fault == Fault::LeaderKilled) {
                servers = cluster(dir.path(), "n" + n);
                for (auto& s : servers) urls.push_back(s->url());
                for (auto& s : servers) s->start();
            } else {
                servers.push_back(std::make_unique<Server>(dir.path(), freePort()));
                servers[0]->start();
                urls.push_back(servers[0]->url());
            }
            std::string list;
            for (const std::string& u : urls) list += (list.empty() ? "" : ",") + u;
            const std::string code = newCode();
            if (row.fault == Fault::LeaderKilled) {
                // The cluster formed and the room's stream made on it before anyone plays.
                const RoomKeys k = roomKeys(code);
                RoomLink first(roomLinkSettings(urls, k));
                for (int t = 0; t < 600 && !first.ready(); ++t)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            Process a = join(code, "fa" + n, "stay.script", list);
            Process b = join(code, "fb" + n, "late.script", list);
            Process w = join(code, "fw" + n, "long.script", list, true);
            std::string leader;
            if (row.fault == Fault::LeaderKilled) leader = streamLeader(urls, code, dir.path());
            std::this_thread::sleep_for(std::chrono::seconds(4));
            const std::string port = std::to_string(servers[0]->port());
            const std::string table = "gx_partition_" + port;
            switch (row.fault) {
                case Fault::ServerKilled:
                    servers[0]->kill();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                    servers[0]->start();
                    break;
                case Fault::LeaderKilled:
                    for (size_t s = 0; s < servers.size(); ++s)
                        if ("n" + n + "-" + std::to_string(s) == leader) servers[s]->kill();
                    break;
                case Fault::Partition:
                    std::system(("nft add table inet " + table + " && nft add chain inet " + table +
                                 " in '{ type filter hook input priority 0; }' && " +
                                 "nft add rule inet " + table + " in tcp dport " + port +
                                 " drop && nft add rule inet " + table + " in tcp sport " + port +
                                 " drop")
                                    .c_str());
                    std::this_thread::sleep_for(std::chrono::seconds(8));
                    std::system(("nft delete table inet " + table).c_str());
                    break;
                case Fault::ClientKilled:
                    b.kill();
                    b.wait();
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    b = join(code, "fb" + n, "rejoin.script", list);
                    break;
            }
            std::string report = std::string(row.what) + ": ";
            auto expect = [&](bool ok, const std::string& what) {
                if (!ok) report += "FAILED " + what + "; ";
            };
            expect(a.wait() == 0, "A's exit: " + a.errors());
            expect(b.wait() == 0, "B's exit: " + b.errors());
            expect(w.wait() == 0, "the watcher's exit: " + w.errors());
            expect(!png("fa" + n).empty() && png("fa" + n) == png("fb" + n) &&
                       png("fa" + n) == png("fw" + n),
                   "one frame for all");
            expect(boardOf(shot("fa" + n)) == boardOf(shot("all")), "the four moves' board");
            if (row.fault == Fault::ServerKilled || row.fault == Fault::Partition)
                expect(a.errors().find("cannot be reached; retrying") != std::string::npos,
                       "the lost link said");
            std::vector<std::string> alive;
            for (size_t s = 0; s < servers.size(); ++s)
                if (row.fault != Fault::LeaderKilled || "n" + n + "-" + std::to_string(s) != leader)
                    alive.push_back(urls[s]);
            const std::string counters = countersOf(readRoom(alive, code, 1));
            expect(counters.find("NOT WHOLE") == std::string::npos && !counters.empty(),
                   "every sender's messages once each: " + counters);
            if (report.find("FAILED") != std::string::npos)
                report += "A said: " + a.errors() + " B said: " + b.errors() +
                          " the watcher said: " + w.errors();
            said[i] = report + (report.find("FAILED") == std::string::npos ? "ok" : "") +
                      " (stream: " + counters + ")";
        });
    }
    fourMovesBoard();
    for (std::thread& t : threads) t.join();
    for (const std::string& s : said) {
        std::cout << s << '\n';
        EXPECT_EQ(s.find("FAILED"), std::string::npos) << s;
    }
}

// Rooms by the hundred on one server with the project's limits: a room's stream keeps none of the
// account's storage for itself, so the hundredth is made as the first was.
TEST_F(Rooms, AHundredRoomsFitOnOneServer) {
    Server server(dir.path(), freePort());
    server.start();
    const std::vector<std::string> servers{server.url()};
    std::vector<std::unique_ptr<RoomLink>> links;
    for (int i = 0; i < 100; ++i) {
        const RoomKeys k = roomKeys(newRoomCode());
        links.push_back(std::make_unique<RoomLink>(roomLinkSettings(servers, k)));
        links.back()->send(
            Sealer(k.key, k.subject, SenderKey::generate()).seal("clock 12:00:00.00\n"), "one");
    }
    int back = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<bool> got(links.size());
    while (back < 100 && std::chrono::steady_clock::now() < until) {
        for (size_t i = 0; i < links.size(); ++i) {
            StreamMessage m;
            if (!got[i] && links[i]->next(&m)) got[i] = true, ++back;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(back, 100) << links[0]->trouble();
}

// What one room may hold bounds each room, not all of them together: three rooms of 0.6 MB on a
// server whose rooms hold 1 MB each take every message (the account's own limit once measured
// all its rooms against one room's most, and refused everything past it).
TEST_F(Rooms, RoomsTogetherHoldMoreThanOneRoomsMost) {
    Server server(dir.path(), freePort(), "--room-mb 1");
    server.start();
    const std::vector<std::string> servers{server.url()};
    constexpr int kRooms = 3, kMessages = 100;
    std::vector<std::unique_ptr<RoomLink>> links;
    for (int r = 0; r < kRooms; ++r) {
        const RoomKeys k = roomKeys(newRoomCode());
        links.push_back(std::make_unique<RoomLink>(roomLinkSettings(servers, k)));
        Sealer seal(k.key, k.subject, SenderKey::generate());
        for (int i = 0; i < kMessages; ++i) {
            auto sealed = seal.seal(std::string(6000, 'x'));
            std::string id = messageId(sealed);
            links.back()->send(std::move(sealed), std::move(id));
        }
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto all = [&] {
        for (const auto& l : links)
            if (l->acknowledged() < kMessages) return false;
        return true;
    };
    while (!all() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& l : links) EXPECT_EQ(l->acknowledged(), uint64_t{kMessages}) << l->trouble();
}

// Undo and redo are the room's, like any input: B takes back A's move and A puts it back; every
// participant's program starts again at the same place, and the watcher's recording, undo and
// redo lines and all, replays to the same frame.
TEST_F(Rooms, UndoAndRedoGoThroughTheRoom) {
    Server server(dir.path(), freePort());
    server.start();
    dir.write("move.script",
              "gap 5\nwait 50\nmove 442 150\nclick left\nmove 442 110\n"
              "click right\nwait 800\nredo\nwait 500\n");
    // The undo at 4.5 s, four seconds from A's move and from its redo, however late one joins.
    dir.write("undo.script", "wait 450\nundo 1\nwait 100\nshot " +
                                 (dir.path() / "undone.png").string() + "\nwait 600\n");
    dir.write("still.script", "wait 1500\n");
    const std::string code = newCode();
    Process a = join(code, "a", "move.script", server.url());
    Process b = join(code, "b", "undo.script", server.url());
    Process w = join(code, "w", "still.script", server.url(), true,
                     "--record '" + (dir.path() / "w.rec").string() + "'");
    EXPECT_EQ(a.wait(), 0) << a.errors();
    EXPECT_EQ(b.wait(), 0) << b.errors();
    EXPECT_EQ(w.wait(), 0) << w.errors();
    const Outcome start =
        runIn(dir.path(), "'" GX_GAME "' --data '" GX_DATA_DIR "' --headless --shot start.png");
    ASSERT_EQ(start.status, 0) << start.err;
    EXPECT_EQ(boardOf(shot("undone")), boardOf(shot("start"))) << "the move was not taken back";
    EXPECT_EQ(png("a"), png("b"));
    EXPECT_EQ(png("a"), png("w"));
    EXPECT_NE(boardOf(shot("a")), boardOf(shot("start"))) << "the move was not put back";
    const std::string recording = slurp(dir.path() / "w.rec");
    EXPECT_NE(recording.find("\nundo "), std::string::npos);
    EXPECT_NE(recording.find("\nredo\n"), std::string::npos);
    const Outcome replay = runIn(dir.path(), "'" GX_GAME "' --data '" GX_DATA_DIR
                                             "' --headless --script w.rec --shot r.png");
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(png("r"), png("w"));
}

// A script's shot in a room takes no journal's place, by any name: the run fails as any shot
// that cannot be written does, and the journal stays as it was.
// A room's script is played as the headless runner plays one: waits past the longest run are
// refused, with the same line, before anything plays.
TEST_F(Rooms, AScriptIsRefusedAsTheHeadlessRunnerRefusesIt) {
    std::string waits;
    for (int i = 0; i < 11000; ++i) waits += "wait 100000000\n";
    dir.write("long.script", waits + "key x\n");
    const std::string line =
        "gambolix: script line 10996: the waits come to more than 1099511627776 polls\n";
    const std::string game = "'" GX_GAME "' --data '" GX_DATA_DIR "' --headless";
    for (const std::string& run : {game, game + " --server nats://127.0.0.1:" +
                                             std::to_string(freePort()) + " --join " + newCode()}) {
        SCOPED_TRACE(run);
        const Outcome o = runIn(dir.path(), run + " --script long.script");
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, line);
    }
}

TEST_F(Rooms, AScriptsShotNeverTakesAJournalsPlace) {
    Server server(dir.path(), freePort());
    server.start();
    const fs::path journal = dir.path() / "state/gambolix/journal-2026-01-01-000000-1.script";
    fs::create_directories(journal.parent_path());
    spit(journal, "kept\n");
    const fs::path link = dir.path() / "j.png";
    fs::create_symlink(journal, link);
    dir.write("shot.script", "wait 20\nshot " + link.string() + "\nwait 20\n");
    Process a = join(newCode(), "a", "shot.script", server.url());
    EXPECT_EQ(a.wait(), 1) << a.errors();
    EXPECT_NE(a.errors().find("gambolix: cannot write " + link.string() +
                              ": it is one of the journals\n"),
              std::string::npos)
        << a.errors();
    EXPECT_EQ(slurp(journal), "kept\n");
}

}  // namespace
}  // namespace gx::test
