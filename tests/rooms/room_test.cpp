// Rooms played through the whole program on a real server: headless participants with scripts
// of their own, paced by the wall clock, each ending on a shot; every participant of a room must
// end on the same frame, pixel for pixel, whatever the network did meanwhile.
#include <gtest/gtest.h>
#include <nats/nats.h>

#include <functional>

#include "rooms.h"

namespace gx::test {
namespace {

// The scripts: A moves e2-e4, then g1-f3; B, starting later, e7-e5, then b8-c6; each ends with
// more than 4 s without input. A watcher stays as long as both.
const char* const kScriptA =
    "gap 5\nwait 50\n"
    "move 442 150\nclick left\nmove 442 110\nclick right\n"
    "wait 200\n"
    "move 522 170\nclick left\nmove 482 130\nclick right\n"
    "wait 500\n";
const char* const kScriptB =
    "wait 120\ngap 5\n"
    "move 442 50\nclick left\nmove 442 90\nclick right\n"
    "wait 250\n"
    "move 322 10\nclick left\nmove 362 50\nclick right\n"
    "wait 450\n";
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
        dir.write("w.script", "wait 1000\n");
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

// A plays e2-e4 and waits; a watcher watches. Once A's move is in the stream, an undo that would
// take it back is put in, tampered with in each row's way: every participant drops it alike and
// the move stays, or, for the room's own undo in the last row, all take the move back.
TEST_F(Rooms, TamperedMessagesAreDroppedByEveryParticipantAlike) {
    Server server(dir.path(), freePort());
    server.start();
    dir.write("one.script",
              "gap 5\nwait 50\nmove 442 150\nclick left\nmove 442 110\nclick right\nwait 600\n");
    dir.write("still.script", "wait 900\n");
    const Outcome start =
        runIn(dir.path(), "'" GX_GAME "' --data '" GX_DATA_DIR "' --headless --shot start.png");
    ASSERT_EQ(start.status, 0) << start.err;
    const std::vector<uint8_t> startBoard = boardOf(shot("start"));

    const std::string undo = "clock 12:00:00.00\nundo 0\n";
    const RoomKeys elsewhere = roomKeys(newRoomCode());
    struct Row {
        const char* what;
        // The message put in once A's move is there; `room` is the room's keys, `early` a
        // message of the room's own put in before anyone came.
        std::function<std::vector<uint8_t>(const RoomKeys& room, const std::vector<uint8_t>& early)>
            make;
        bool dropped;
    };
    const Row rows[] = {
        {"a bit of the ciphertext",
         [&](const RoomKeys& k, auto&) {
             auto m = Sealer(k.key, k.subject, 77).seal(undo);
             m[kSealHead + 3] ^= 0x20;
             return m;
         },
         true},
        {"the tag",
         [&](const RoomKeys& k, auto&) {
             auto m = Sealer(k.key, k.subject, 77).seal(undo);
             m.back() ^= 1;
             return m;
         },
         true},
        {"the nonce",
         [&](const RoomKeys& k, auto&) {
             auto m = Sealer(k.key, k.subject, 77).seal(undo);
             m[12] ^= 2;
             return m;
         },
         true},
        {"the subject: sealed for another room",
         [&](const RoomKeys& k, auto&) { return Sealer(k.key, elsewhere.subject, 77).seal(undo); },
         true},
        {"a wrong code",
         [&](const RoomKeys& k, auto&) { return Sealer(elsewhere.key, k.subject, 77).seal(undo); },
         true},
        {"a counter replayed",
         [](const RoomKeys&, const std::vector<uint8_t>& early) { return early; }, true},
        {"a poll with a file in it",
         [&](const RoomKeys& k, auto&) {
             return Sealer(k.key, k.subject, 77).seal("clock 12:00:00.00\nshot x.png\nundo 0\n");
         },
         true},
        {"the room's own undo, untouched",
         [&](const RoomKeys& k, auto&) { return Sealer(k.key, k.subject, 78).seal(undo); }, false},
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
        const std::vector<uint8_t> early = Sealer(k.key, k.subject, 77).seal(undo);
        {
            RoomLink put({servers, k.stream, k.subject, 1, nullptr});
            put.send(early, "early");
            for (int t = 0; t < 500 && put.acknowledged() < 1; ++t)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(put.acknowledged(), 1u);
        }
        const std::string n = std::to_string(i);
        r.a = join(r.code, "a" + n, "one.script", server.url());
        r.w = join(r.code, "w" + n, "still.script", server.url(), true);
        r.tamperer = std::thread([&, i, k, early] {
            // Waits for A's two releases to be in the stream, then puts the row's message in.
            RoomLink link({servers, k.stream, k.subject, 1, nullptr});
            Opener open(k.key, k.subject);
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
                if (open.open(m.data.data(), m.data.size(), &plain, &sender) == Opened::Ok &&
                    plain.find("\nup\n") != std::string::npos)
                    ++releases;
            }
            link.send(rows[i].make(k, early), "tamper");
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
        const bool moved = boardOf(shot("a" + n)) != startBoard;
        EXPECT_EQ(moved, rows[i].dropped);
        for (const Process* p : {&r.a, &r.w})
            EXPECT_EQ(p->errors().find("a message of the room was dropped") != std::string::npos,
                      rows[i].dropped)
                << p->errors();
    }
}

// Someone on the same server without the code: the project's configuration lets it list no
// stream and subscribe to no room's subject; what it can see (other clients' deliveries, if it
// listens on the inboxes) is sealed; what it puts into a room it found that way is dropped.
TEST_F(Rooms, AStrangerCanNeitherReadNorWriteNorListARoom) {
    Server server(dir.path(), freePort());
    server.start();
    dir.write("one.script",
              "gap 5\nwait 100\nmove 442 150\nclick left\nmove 442 110\nclick right\n"
              "wait 500\n");
    dir.write("still.script", "wait 800\n");
    const std::string code = newCode();
    Process a = join(code, "a", "one.script", server.url());
    Process w = join(code, "w", "still.script", server.url(), true);

    natsConnection* nc = nullptr;
    ASSERT_EQ(natsConnection_ConnectTo(&nc, server.url().c_str()), NATS_OK);
    natsSubscription* rooms = nullptr;
    natsSubscription* inboxes = nullptr;
    natsConnection_SubscribeSync(&rooms, nc, "gbx.>");
    natsConnection_SubscribeSync(&inboxes, nc, "_INBOX.>");
    natsMsg* reply = nullptr;
    // The list of streams: refused, so no answer comes.
    EXPECT_NE(natsConnection_RequestString(&reply, nc, "$JS.API.STREAM.NAMES", "{}", 2000),
              NATS_OK);
    if (reply) natsMsg_Destroy(reply);

    std::string seenSubject;
    int sealedSeen = 0, plainSeen = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (std::chrono::steady_clock::now() < until) {
        natsMsg* m = nullptr;
        if (natsSubscription_NextMsg(&m, inboxes, 100) != NATS_OK) continue;
        const std::string data(natsMsg_GetData(m), static_cast<size_t>(natsMsg_GetDataLength(m)));
        const std::string subject = natsMsg_GetSubject(m);
        if (subject.rfind("gbx.", 0) == 0) {
            seenSubject = subject;
            ++sealedSeen;
            plainSeen +=
                data.find("move") != std::string::npos || data.find("clock") != std::string::npos;
        }
        natsMsg_Destroy(m);
    }
    natsMsg* direct = nullptr;
    EXPECT_NE(natsSubscription_NextMsg(&direct, rooms, 100), NATS_OK) << "a room's subject read";
    EXPECT_GT(sealedSeen, 0) << "the stranger saw no delivery at all: the test saw nothing";
    EXPECT_EQ(plainSeen, 0);
    // Writing into the room it found: rubbish, and a poll sealed with a key of its guessing.
    ASSERT_FALSE(seenSubject.empty());
    natsConnection_PublishString(nc, seenSubject.c_str(), "key n");
    const auto forged =
        Sealer(roomKeys(newRoomCode()).key, seenSubject, 5).seal("clock 12:00:00.00\nundo 0\n");
    natsConnection_Publish(nc, seenSubject.c_str(), forged.data(), static_cast<int>(forged.size()));
    natsConnection_Flush(nc);
    natsSubscription_Destroy(rooms);
    natsSubscription_Destroy(inboxes);
    natsConnection_Destroy(nc);

    EXPECT_EQ(a.wait(), 0) << a.errors();
    EXPECT_EQ(w.wait(), 0) << w.errors();
    EXPECT_EQ(png("a"), png("w"));
    const Outcome start =
        runIn(dir.path(), "'" GX_GAME "' --data '" GX_DATA_DIR "' --headless --shot start.png");
    EXPECT_NE(boardOf(shot("a")), boardOf(shot("start"))) << "the move was taken back";
    EXPECT_NE(w.errors().find("a message of the room was dropped"), std::string::npos);
}

}  // namespace
}  // namespace gx::test
