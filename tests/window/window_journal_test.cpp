// The journals through real windows: three copies played at once each keep their own game, and
// --resume takes the one written last; a start left with Esc, twice, loses no game; a plain start
// offers the last game, which its key takes up and any other input leaves alone.
#include <algorithm>
#include <ctime>

#include "host/replay/journal.h"
#include "window/x_session.h"

namespace gx::window_test {
namespace {

using WindowJournals = WindowTest;

Step parkPointer() {
    return pointAt(306, 186);
}

std::vector<fs::path> journalsIn(const fs::path& state) {
    std::vector<fs::path> found;
    if (fs::exists(state / "gambolix"))
        for (const auto& e : fs::directory_iterator(state / "gambolix"))
            if (e.path().filename().string().rfind("journal-", 0) == 0) found.push_back(e.path());
    return found;
}

// A pawn's two steps forward from row 6 in `column`.
std::vector<Step> pawnForward(int column) {
    return {pointAtSquare(column, 6), leftClick(), pointAtSquare(column, 4), rightClick(),
            parkPointer()};
}

TEST_F(WindowJournals, CopiesAtOnceEachKeepTheirGameAndResumeTakesTheLastWritten) {
    const fs::path state = dir() / "state";
    std::vector<std::unique_ptr<GameWindow>> games;
    // A plays e2-e4, then B (over it) d2-d4, then C c2-c4, each while the others go on.
    const int columns[] = {4, 3, 2};
    for (int i = 0; i < 3; ++i) {
        const fs::path in = dir() / ("copy" + std::to_string(i));
        fs::create_directories(in);
        games.push_back(std::make_unique<GameWindow>(
            x(), GameOptions{.in = in, .scale = 2, .aspect = false, .state = state}));
        GameWindow& g = *games.back();
        ASSERT_TRUE(g.waitForWindow()) << g.err();
        ASSERT_TRUE(g.waitForBoard());
        play(g, pawnForward(columns[i]));
    }
    // Closed C, B, then A last: A's journal is the one written last.
    for (int i = 2; i >= 0; --i) {
        // With no window manager, the keys go to the window given the focus.
        games[i]->xdotool("windowfocus --sync " + games[i]->window());
        games[i]->key("Escape");
        EXPECT_EQ(games[i]->waitForEnd().status, 0) << games[i]->err();
        pause(1100);  // the files' times a second apart
    }
    const std::vector<fs::path> journals = journalsIn(state);
    ASSERT_EQ(journals.size(), 3u);
    // Each holds its own move, and only its own.
    int holding[3] = {};
    for (const fs::path& j : journals) {
        const std::string text = slurp(j);
        for (int i = 0; i < 3; ++i) {
            // Row 4 of the position after the move: the pawn on its column.
            std::string row4 = "........";
            row4[columns[i]] = 'P';
            if (text.find("# board 1 rnbqkbnr/pppppppp/......../......../" + row4) !=
                std::string::npos)
                ++holding[i];
        }
    }
    EXPECT_EQ(holding[0], 1);
    EXPECT_EQ(holding[1], 1);
    EXPECT_EQ(holding[2], 1);

    GameWindow again = startGame(
        {.in = dir() / "copy0", .scale = 2, .aspect = false, .resume = true, .state = state});
    ASSERT_TRUE(again.waitForWindow()) << again.err();
    ASSERT_TRUE(again.waitForBoard());
    again.pointTo(parkPointer().x + 1, parkPointer().y);
    again.pointTo(parkPointer().x, parkPointer().y);
    const std::optional<RgbImage> a = headlessShot(dir(), scriptFor(pawnForward(4)), "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(differencesBesideMarks(again.capture(), *a, 0, parkPointer().x - 1, 199), "")
        << "the board of A, closed last";
    again.key("Escape");
    EXPECT_EQ(again.waitForEnd().status, 0) << again.err();
    // The resume and its close moved nothing: no new journal.
    EXPECT_EQ(journalsIn(state).size(), 3u);
}

TEST_F(WindowJournals, AStartLeftWithEscLosesNoGame) {
    {
        GameWindow game = startGame({.scale = 2, .aspect = false});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        play(game, pawnForward(4));
        game.key("Escape");
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    }
    const std::vector<fs::path> played = journalsIn(dir() / "state");
    ASSERT_EQ(played.size(), 1u);
    const std::string journal = slurp(played[0]);
    for (int i = 0; i < 2; ++i) {
        GameWindow game = startGame({.scale = 2, .aspect = false});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        game.key("Escape");
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    }
    EXPECT_EQ(journalsIn(dir() / "state"), played);
    EXPECT_EQ(slurp(played[0]), journal);

    GameWindow again = startGame({.scale = 2, .aspect = false, .resume = true});
    ASSERT_TRUE(again.waitForWindow()) << again.err();
    ASSERT_TRUE(again.waitForBoard());
    again.pointTo(parkPointer().x + 1, parkPointer().y);
    again.pointTo(parkPointer().x, parkPointer().y);
    const std::optional<RgbImage> moved = headlessShot(dir(), scriptFor(pawnForward(4)), "moved");
    ASSERT_TRUE(moved);
    EXPECT_EQ(differencesBesideMarks(again.capture(), *moved, 0, parkPointer().x - 1, 199), "");
    again.key("Escape");
    EXPECT_EQ(again.waitForEnd().status, 0) << again.err();
}

// Everything of the window's picture but the corner under the pointer parked at (306, 186) shows
// `frame`, the game's, with no mark in the margin but the muted sound's.
std::string showsOnly(GameWindow& game, const RgbImage& frame) {
    const RgbImage expected = withMarks(frame, {.muted = true});
    std::string diff;
    eventually(
        [&] {
            const RgbImage seen = game.capture();
            diff = differences(seen, expected, 0, 0, parkPointer().x - 1, 199);
            if (diff.empty())
                diff = differences(seen, expected, parkPointer().x, 0, 319, parkPointer().y - 1);
            return diff.empty();
        },
        30);
    return diff;
}

TEST_F(WindowJournals, TheLastGameOfferedIsTakenUpByItsKeyAndOtherwiseLeftAlone) {
    const fs::path state = dir() / "state";
    {
        GameWindow game = startGame({.scale = 2, .aspect = false});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        play(game, pawnForward(4));
        game.key("Escape");
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    }
    const std::vector<fs::path> first = journalsIn(state);
    ASSERT_EQ(first.size(), 1u);
    const std::string firstText = slurp(first[0]);
    const std::vector<KeptJournal> kept = keptJournals((state / "gambolix").string());
    ASSERT_EQ(kept.size(), 1u);

    const std::vector<Step> blackAnswers = {pointAtSquare(4, 1), leftClick(), pointAtSquare(4, 3),
                                            rightClick(), parkPointer()};
    std::vector<Step> both = pawnForward(4);
    both.insert(both.end(), blackAnswers.begin(), blackAnswers.end());
    const std::optional<RgbImage> start = headlessShot(dir(), "", "start");
    const std::optional<RgbImage> e4 = headlessShot(dir(), scriptFor(pawnForward(4)), "e4");
    const std::optional<RgbImage> e4e5 = headlessShot(dir(), scriptFor(both), "e4e5");
    const std::optional<RgbImage> d4 = headlessShot(dir(), scriptFor(pawnForward(3)), "d4");
    ASSERT_TRUE(start && e4 && e4e5 && d4);

    // Taken up by its key: the board of the journal, which goes on.
    {
        GameWindow game = startGame({.scale = 2, .aspect = false});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        game.pointTo(60, 100);  // over the panel, away from the mark
        EXPECT_EQ(marksShow(game, *start,
                            {.muted = true,
                             .lastGame = lastGameMark(kept[0].written, 1, std::time(nullptr))}),
                  "");
        game.key("r");
        game.pointTo(parkPointer().x + 1, parkPointer().y);
        game.pointTo(parkPointer().x, parkPointer().y);
        EXPECT_EQ(showsOnly(game, *e4), "") << "the journal's board, and no mark";
        play(game, blackAnswers);
        EXPECT_EQ(showsOnly(game, *e4e5), "");
        game.key("Escape");
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    }
    // As --resume does: the game goes on in a journal of its own, the first left as it was.
    const std::vector<fs::path> second = journalsIn(state);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(slurp(first[0]), firstText);
    const fs::path resumed = second[0] == first[0] ? second[1] : second[0];
    const std::string resumedText = slurp(resumed);
    EXPECT_NE(resumedText.find("# board 1 rnbqkbnr/pppppppp/......../......../....P.../"),
              std::string::npos)
        << resumedText;
    EXPECT_NE(resumedText.find("# board 2 rnbqkbnr/pppp.ppp/......../....p.../....P.../"),
              std::string::npos)
        << resumedText;

    // Left alone: the first click ends the offer, its key is the game's again (which ignores
    // it), and the new game has a journal of its own as any start does.
    {
        GameWindow game = startGame({.scale = 2, .aspect = false});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        play(game, pawnForward(3));
        game.key("r");
        game.pointTo(parkPointer().x + 1, parkPointer().y);
        game.pointTo(parkPointer().x, parkPointer().y);
        EXPECT_EQ(showsOnly(game, *d4), "") << "a new game's board, and no mark";
        game.key("Escape");
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    }
    const std::vector<fs::path> third = journalsIn(state);
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(slurp(first[0]), firstText);
    EXPECT_EQ(slurp(resumed), resumedText);
    for (const fs::path& j : third) {
        if (j == first[0] || j == resumed) continue;
        const std::string text = slurp(j);
        EXPECT_NE(text.find("# board 1 rnbqkbnr/pppppppp/......../......../...P..../"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("# board 2 "), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace gx::window_test
