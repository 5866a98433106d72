// Undo, redo, resume and watching in the real window: moves taken back with Ctrl+Z and a new move
// that ends redo, against the headless program given the moves that remain; a game killed and
// taken up again with --resume; a journal watched with --replay, and F12 while watching. Every
// game writes its journal into its scratch folder (XDG_STATE_HOME), never into the real home.
#include <signal.h>

#include <algorithm>

#include "window/x_session.h"

namespace gx::window_test {
namespace {

using WindowUndo = WindowTest;
using WindowResume = WindowTest;
using WindowReplay = WindowTest;

// The board's top-left pixel.
constexpr int kBoardX0 = 131, kBoardY0 = 20;

// Off the board, the panel and the title, where the drawn pointer hides nothing compared.
Step parkPointer() {
    return pointAt(306, 186);
}

std::vector<Step> joined(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Everything but the pointer's arrow, whose tip is at the parked place.
void expectSameBesidesPointer(const RgbImage& seen, const RgbImage& expected) {
    EXPECT_EQ(differencesBesideMarks(seen, expected, 0, 319, parkPointer().y - 1), "");
    EXPECT_EQ(differencesBesideMarks(seen, expected, 0, parkPointer().x - 1, 199), "");
}

// The session journals in a scratch folder's state folder, the last written first.
std::vector<fs::path> journalsIn(const fs::path& dir) {
    std::vector<fs::path> found;
    const fs::path folder = dir / "state" / "gambolix";
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("journal-", 0) == 0) found.push_back(e.path());
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) > fs::last_write_time(b);
    });
    return found;
}

fs::path journalIn(const fs::path& dir) {
    const std::vector<fs::path> all = journalsIn(dir);
    return all.empty() ? fs::path() : all.front();
}

TEST_F(WindowUndo, TwoMovesTakenBackAndANewMoveEndsRedo) {
    GameWindow game = startGame({.scale = 2, .aspect = false});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());

    // Four moves; the two undos take back the last two drops and what came after them: the
    // knight of g1 stays picked up, as it was just before its drop.
    const std::vector<Step> kept = {
        pointAtSquare(4, 6), leftClick(), pointAtSquare(4, 4), rightClick(),  // e2-e4
        pointAtSquare(3, 1), leftClick(), pointAtSquare(3, 3), rightClick(),  // d7-d5
        pointAtSquare(6, 7), leftClick(), pointAtSquare(5, 5),                // the g1 knight up
    };
    const std::vector<Step> undone = {
        rightClick(),                                                         // g1-f3
        pointAtSquare(1, 0), leftClick(), pointAtSquare(2, 2), rightClick(),  // b8-c6
    };
    const std::vector<Step> different = {
        pointAtSquare(1, 7), leftClick(), pointAtSquare(2, 5), rightClick(),  // b1-c3
        parkPointer(),
    };
    play(game, kept);
    play(game, undone);
    game.key("ctrl+z", 300);
    game.key("ctrl+z", 300);
    play(game, different);
    const RgbImage seen = game.capture();
    // Redo ended with the new move: Ctrl+Y (and Ctrl+Shift+Z) change nothing.
    game.key("ctrl+y", 300);
    game.key("ctrl+shift+z", 300);
    EXPECT_EQ(differences(game.capture(), seen, 0, 0, 319, 199), "") << "redo after a new move";

    const std::optional<RgbImage> expected =
        headlessShot(dir(), scriptFor(joined({kept, different})), "remaining");
    ASSERT_TRUE(expected);
    expectSameBesidesPointer(seen, *expected);

    game.key("Escape");
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << game.err();
    EXPECT_EQ(game.err(), "");
    // The journal, undos and all, plays headless to the board the players saw.
    const std::string journal = slurp(journalIn(dir()));
    EXPECT_NE(journal.find("\nundo "), std::string::npos) << journal;
    const std::optional<RgbImage> replayed = headlessShot(dir(), journal, "journal");
    ASSERT_TRUE(replayed);
    EXPECT_EQ(differences(*replayed, *expected, 0, 0, 319, 199), "") << "the journal's replay";
}

TEST_F(WindowResume, AGameKilledComesBackWhereItStood) {
    RgbImage before;
    {
        GameWindow game = startGame({.scale = 2, .aspect = false});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        play(game, {
                       pointAtSquare(4, 6),
                       leftClick(),
                       pointAtSquare(4, 4),
                       rightClick(),  // e2-e4
                       pointAtSquare(6, 0),
                       leftClick(),
                       pointAtSquare(5, 2),
                       rightClick(),  // g8-f6
                       pointAtSquare(5, 7),
                       leftClick(),
                       pointAtSquare(2, 4),
                       rightClick(),  // f1-c4
                       pointAtSquare(1, 1),
                       leftClick(),  // the b7 pawn picked up
                       parkPointer(),
                   });
        before = game.capture();
        game.signal(SIGKILL);
        EXPECT_EQ(game.waitForEnd().status, 128 + SIGKILL);
    }
    const std::string journal = slurp(journalIn(dir()));
    ASSERT_NE(journal, "");

    GameWindow again = startGame({.scale = 2, .aspect = false, .resume = true});
    ASSERT_TRUE(again.waitForWindow()) << again.err();
    ASSERT_TRUE(again.waitForBoard());
    // The window may open elsewhere: the pointer is brought back to its place.
    again.pointTo(parkPointer().x + 1, parkPointer().y);
    again.pointTo(parkPointer().x, parkPointer().y);
    EXPECT_EQ(differences(again.capture(), before, 0, 0, 319, 199), "");
    // A kill loses no line: nothing is said about a cut journal.
    EXPECT_EQ(again.err(), "");
    // The game goes on: a move, then Esc; the new session's journal begins with the old one's
    // lines, and the old one stays as it was.
    const fs::path killed = journalIn(dir());
    play(again, {pointAtSquare(1, 3), rightClick(), parkPointer()});  // b7-b5
    again.key("Escape");
    EXPECT_EQ(again.waitForEnd().status, 0) << again.err();
    ASSERT_EQ(journalsIn(dir()).size(), 2u);
    EXPECT_EQ(slurp(killed), journal);
    const std::string resumed = slurp(journalIn(dir()));
    EXPECT_NE(journalIn(dir()), killed);
    EXPECT_NE(resumed.find(journal), std::string::npos);
}

TEST_F(WindowResume, AJournalCutByACrashResumesToItsLastWholeLineAndSaysSo) {
    // e2-e4 in a journal's lines, then half a line.
    const std::string whole =
        "gap 0\nwait 20\nmove 442 150\nwait 20\ndown left\nwait 2\nup\nwait 20\n"
        "move 442 110\nwait 20\ndown right\nwait 2\nup\n";
    const fs::path cut = dir() / "state" / "gambolix" / "journal-2026-01-01-000000-1.script";
    fs::create_directories(cut.parent_path());
    test::spit(cut, whole + "wait 20\nmove 40");
    const std::optional<RgbImage> expected = headlessShot(dir(), whole, "whole");
    ASSERT_TRUE(expected);

    GameWindow game = startGame({.scale = 2, .aspect = false, .resume = true});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    game.pointTo(parkPointer().x + 1, parkPointer().y);
    game.pointTo(parkPointer().x, parkPointer().y);
    expectSameBesidesPointer(game.capture(), *expected);
    EXPECT_EQ(game.err(), "gambolix: " + cut.string() +
                              " ends in the middle of a line, as after a crash: resuming up to "
                              "its last whole line (14)\n");
    game.key("Escape");
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
}

TEST_F(WindowReplay, AJournalWatchedToItsEndAndF12WhileWatching) {
    const std::vector<Step> steps = {
        pointAtSquare(3, 6), leftClick(), pointAtSquare(3, 4), rightClick(),  // d2-d4
        pointAtSquare(1, 0), leftClick(), pointAtSquare(2, 2), rightClick(),  // b8-c6
        parkPointer(),
    };
    {
        GameWindow game = startGame({.scale = 2, .aspect = false});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        play(game, steps);
        game.close();
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    }
    const fs::path journal = journalIn(dir());
    const std::string written = slurp(journal);
    const std::optional<RgbImage> expected = headlessShot(dir(), scriptFor(steps), "steps");
    ASSERT_TRUE(expected);

    const fs::path shots = dir() / "shots";
    fs::create_directories(shots);
    GameWindow watch = startGame(
        {.in = shots, .scale = 2, .aspect = false, .shotScale = 1, .replay = journal.string()});
    ASSERT_TRUE(watch.waitForWindow()) << watch.err();
    // The session plays at about the pace it was played at; the window's own pointer and clicks
    // reach nothing meanwhile.
    watch.pointTo(141, 30);
    watch.click(1);
    std::string diff = "never seen";
    for (int i = 0; i < 150 && !diff.empty(); ++i) {
        pause(100);
        diff = differencesBesideMarks(watch.capture(), *expected, 0, parkPointer().x - 1, 199);
    }
    EXPECT_EQ(diff, "") << "the watched session's end";
    watch.key("F12", 300);
    std::vector<fs::path> found;
    eventually([&] {
        found.clear();
        for (const auto& e : fs::directory_iterator(shots))
            if (e.path().filename().string().rfind("gambolix-", 0) == 0) found.push_back(e.path());
        return !found.empty() && allWritten(found);
    });
    ASSERT_EQ(found.size(), 1u) << watch.err();
    std::string error;
    const std::optional<RgbImage> shot = readPng(found[0].string(), &error);
    ASSERT_TRUE(shot) << error;
    EXPECT_EQ(differences(*shot, *expected, 0, 0, 319, 199), "");
    watch.key("Escape");
    EXPECT_EQ(watch.waitForEnd().status, 0) << watch.err();
    // Watching writes no journal.
    EXPECT_EQ(slurp(journal), written);
    EXPECT_FALSE(fs::exists(shots / "state"));
}

TEST_F(WindowReplay, SpacePausesAndRightStepsToTheNextInput) {
    const std::vector<Step> steps = {
        pointAtSquare(4, 6), leftClick(), pointAtSquare(4, 4), rightClick(),  // e2-e4
        parkPointer(),
    };
    std::optional<RgbImage> start;
    {
        GameWindow game = startGame({.scale = 2, .aspect = false});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        // Three still seconds before the move: the watcher pauses within them.
        pause(3000);
        play(game, steps);
        game.close();
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    }
    start = headlessShot(dir(), "", "start");
    const std::optional<RgbImage> moved = headlessShot(dir(), scriptFor(steps), "moved");
    ASSERT_TRUE(start && moved);

    GameWindow watch =
        startGame({.scale = 2, .aspect = false, .replay = journalIn(dir()).string()});
    ASSERT_TRUE(watch.waitForWindow()) << watch.err();
    watch.key("space");
    ASSERT_TRUE(watch.waitForBoard());
    pause(4000);
    // The squares e4 to e2, clear of the recorded pointer until the move.
    const int x0 = kBoardX0 + 4 * 20, y0 = kBoardY0 + 4 * 20, x1 = x0 + 19, y1 = y0 + 59;
    EXPECT_EQ(differences(watch.capture(), *start, x0, y0, x1, y1), "") << "paused before the move";
    // Right gives the inputs one at a time while paused: the pointer's moves, the buttons.
    std::string diff = "never moved";
    for (int i = 0; i < 12 && !diff.empty(); ++i) {
        watch.key("Right", 200);
        diff = differences(watch.capture(), *moved, x0, y0, x1, y1);
    }
    EXPECT_EQ(diff, "") << "stepped to the move";
    watch.key("Escape");
    EXPECT_EQ(watch.waitForEnd().status, 0) << watch.err();
}

}  // namespace
}  // namespace gx::window_test
