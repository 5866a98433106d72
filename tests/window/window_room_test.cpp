// A window in a room with a headless player elsewhere, on a server of the test's own: both end on
// one board, the window's pointer is its own player's hand, a lost server shows on the picture
// until it is back, and the journal holds what the room played.
#include "rooms/rooms.h"
#include "window/x_session.h"

namespace gx::window_test {
namespace {

using WindowRooms = WindowTest;

bool saysSoon(const GameWindow& g, const std::string& words, int seconds = 30) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (g.err().find(words) != std::string::npos) return true;
        pause(100);
    }
    return false;
}

TEST_F(WindowRooms, AWindowAndAHeadlessPlayerShareOneBoardThroughALostServer) {
    if (!test::haveProgram("nats-server")) GTEST_SKIP() << "nats-server is not installed";
    test::Server server(dir(), test::freePort());
    server.start();
    const test::Outcome made = test::runIn(dir(), "'" GX_GAME "' --new-room --headless");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string code = made.out.substr(0, made.out.find('\n'));

    GameWindow game = startGame(
        {.scale = 2, .aspect = false, .more = {"--server", server.url(), "--join", code}});
    ASSERT_TRUE(game.waitForWindow());
    ASSERT_TRUE(game.waitForBoard());
    // The window's player: e2-e4, the pointer then put aside.
    play(game,
         {pointAtSquare(4, 6), leftClick(), pointAtSquare(4, 4), rightClick(), pointAt(306, 186)});
    // The other player, elsewhere: e7-e5, its pointer left on the board.
    std::ofstream(dir() / "b.script") << "wait 150\ngap 5\nmove 442 50\nclick left\n"
                                         "move 442 90\nclick right\nwait 450\n";
    test::Process b = test::Process::start(
        "env XDG_STATE_HOME='" + dir().string() +
            "/bstate' '" GX_GAME "' --data '" GX_DATA_DIR "' --headless --server " + server.url() +
            " --join " + code + " --script '" + (dir() / "b.script").string() + "' --shot '" +
            (dir() / "b.png").string() + "'",
        dir(), "b");
    ASSERT_EQ(b.wait(), 0) << b.errors();
    std::string error;
    const auto other = readPng((dir() / "b.png").string(), &error);
    ASSERT_TRUE(other) << error;
    // The same frame, but where the window's own pointer is: it draws its player's hand (at
    // the panel's corner), not the other's (on the board, where the program's pointer is).
    RgbImage seen = game.capture();
    EXPECT_EQ(differences(seen, *other, 0, 0, 290, 199), "");
    EXPECT_NE(differences(seen, *other, 306, 186, 312, 196), "");

    // The server gone: the window says so over the picture, and takes it away once it is back.
    server.kill();
    ASSERT_TRUE(saysSoon(game, "cannot be reached; retrying"));
    pause(300);
    seen = game.capture();
    EXPECT_NE(differences(seen, *other, 0, 80, 290, 120), "");
    server.start();
    ASSERT_TRUE(saysSoon(game, "server is back"));
    pause(300);
    seen = game.capture();
    EXPECT_EQ(differences(seen, *other, 0, 0, 290, 199), "");

    game.key("Escape");
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    // The journal holds the room's game: played again alone, it reaches the same board.
    std::vector<fs::path> journals;
    for (const auto& e : fs::directory_iterator(dir() / "state" / "gambolix"))
        if (e.path().filename().string().rfind("journal-", 0) == 0) journals.push_back(e.path());
    ASSERT_EQ(journals.size(), 1u);
    const std::string journal = slurp(journals[0]);
    EXPECT_EQ(journal.find(code), std::string::npos);
    const auto replayed = headlessShot(dir(), journal, "replayed");
    ASSERT_TRUE(replayed);
    EXPECT_EQ(differences(*replayed, *other, 131, 20, 290, 179), "");
}

}  // namespace
}  // namespace gx::window_test
