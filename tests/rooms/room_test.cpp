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

}  // namespace
}  // namespace gx::test
