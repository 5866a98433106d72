// A window in a room with a headless player elsewhere, on a server of the test's own: both end on
// one board, the window's pointer is its own player's hand, a lost server shows on the picture
// until it is back, and the journal holds what the room played. A code not given is asked for
// over the picture, and stays out of the command line.
#include <tuple>

#include "rooms/rooms.h"
#include "support/help_reading.h"
#include "window/x_session.h"

namespace gx::window_test {
namespace {

using WindowRooms = WindowTest;

// A room made on the test's server, as a player makes one: its code, or "" (said) when it failed.
std::string newRoom(const std::filesystem::path& dir) {
    const test::Outcome made = test::runIn(dir, "'" GX_GAME "' --new-room --headless");
    EXPECT_EQ(made.status, 0) << made.err;
    return made.status == 0 ? made.out.substr(0, made.out.find('\n')) : "";
}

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
    const std::string code = newRoom(dir());
    ASSERT_FALSE(code.empty());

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

// The lines of the page over the picture, as read back from the window.
std::string pageText(GameWindow& g) {
    std::string text;
    for (const test::HelpReadLine& line : test::readHelp(g.capture()).lines)
        text += line.text + "\n";
    return text;
}

bool pageSaysSoon(GameWindow& g, const std::string& words) {
    return eventually([&] { return pageText(g).find(words) != std::string::npos; }, 30);
}

// --join without a code: the window asks for it, says a wrong one is none and asks again, and
// joins the room of the right one, typed as it is read out and pasted; no other user of the
// machine could read it in the program's command line.
TEST_F(WindowRooms, ACodeAskedForInTheWindowJoinsItsRoomAndStaysOffTheCommandLine) {
    if (!test::haveProgram("nats-server")) GTEST_SKIP() << "nats-server is not installed";
    test::Server server(dir(), test::freePort());
    server.start();
    const std::string code = newRoom(dir());
    ASSERT_FALSE(code.empty());

    GameWindow game =
        startGame({.scale = 2, .aspect = false, .more = {"--server", server.url(), "--join"}});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(pageSaysSoon(game, " Join a room\n The room's code:\n > _\n")) << pageText(game);
    const std::string cmdline = slurp("/proc/" + std::to_string(game.pid()) + "/cmdline");
    EXPECT_NE(cmdline.find("--join"), std::string::npos);
    EXPECT_EQ(cmdline.find(code), std::string::npos) << "the code is in the command line";

    game.xdotool("type --delay 40 'abcd-1234'");
    ASSERT_TRUE(pageSaysSoon(game, " > abcd-1234_\n"));
    game.key("Return");
    ASSERT_TRUE(pageSaysSoon(game, " > _\n")) << "the wrong code was not put away";
    EXPECT_NE(pageText(game).find(" That is no room code"), std::string::npos) << pageText(game);
    test::expectWholeLines(game.capture());

    // The right one: its first half typed in lower case without dashes, a slip taken back, the
    // rest pasted.
    std::string half;
    for (char c : code.substr(0, 14))
        if (c != '-') half += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    game.xdotool("type --delay 40 '" + half + "x'");
    game.key("BackSpace");
    test::Process clip = test::Process::start(
        "env " + x().env("'" GX_CLIPBOARD "' '" + code.substr(14) + "'"), dir(), "clip");
    ASSERT_TRUE(eventually([&] { return slurp(clip.out) == "held\n"; })) << clip.errors();
    game.key("ctrl+v");
    EXPECT_EQ(clip.wait(30), 0) << "not pasted: " << clip.errors();
    ASSERT_TRUE(pageSaysSoon(game, " > " + half + code.substr(14) + "_\n")) << pageText(game);
    game.key("Return");
    ASSERT_TRUE(game.waitForBoard()) << game.err();

    // In the room of that code: the window's move is in its stream.
    play(game,
         {pointAtSquare(4, 6), leftClick(), pointAtSquare(4, 4), rightClick(), pointAt(306, 186)});
    EXPECT_FALSE(test::readRoom({server.url()}, code, 1).empty()) << "nothing in the room";
    game.key("Escape");
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(game.err().find(code), std::string::npos);
    for (const auto& e : fs::recursive_directory_iterator(dir() / "state")) {
        if (e.is_regular_file()) {
            EXPECT_EQ(slurp(e.path()).find(code), std::string::npos) << e.path();
        }
    }
}

// The page at a scale or two, read back whole from the window; giving up (Esc, or the window
// closed) ends the run as leaving does, before any server is looked for.
class WindowRoomCode : public WindowTest,
                       public ::testing::WithParamInterface<std::tuple<int, bool, bool>> {};

TEST_P(WindowRoomCode, ThePageIsWholeAndGivingUpLeaves) {
    const auto [scale, aspect, watch] = GetParam();
    GameWindow game = startGame({.scale = scale,
                                 .aspect = aspect,
                                 .firstStart = true,
                                 .more = {watch ? "--watch" : "--join"}});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    const std::string title = watch ? " Watch a room\n" : " Join a room\n";
    // At a first start the help waits under the page.
    ASSERT_TRUE(pageSaysSoon(game, title)) << pageText(game);
    game.xdotool("type --delay 40 '7kq3-m0zd'");
    ASSERT_TRUE(pageSaysSoon(game, " > 7kq3-m0zd_\n"));
    const test::HelpReading page = test::expectWholeLines(game.capture());
    std::string text;
    for (const test::HelpReadLine& line : page.lines) text += line.text + "\n";
    EXPECT_EQ(text, title + " The room's code:\n > 7kq3-m0zd_\n Enter  " +
                        (watch ? "watch" : "join") + "\n Esc    leave\n Ctrl+V paste\n");
    if (watch)
        game.close();
    else
        game.key("Escape");
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(game.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowRoomCode,
                         ::testing::Values(std::tuple{1, false, false}, std::tuple{3, true, true}),
                         [](const auto& info) {
                             return "Scale" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "Aspect43" : "Square") +
                                    (std::get<2>(info.param) ? "Watch" : "Join");
                         });

}  // namespace
}  // namespace gx::window_test
