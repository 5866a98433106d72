// The command step, and moves played through the move entry and the command step together.
#include "game/rules_fixture.h"

namespace gx::test {
namespace {

class Commands : public RulesTest {
  protected:
    void expectWholeBoardShown() const {
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r) expectShowsItsPicture({c, r});
    }
    void setFromAndCursor(Sq f, Sq c) {
        g.fromCol = f.col, g.fromRow = f.row;
        g.cursorCol = c.col, g.cursorRow = c.row;
    }
};

TEST_F(Commands, PickUpTakesThePieceUnderTheCursor) {
    struct Case {
        const char* name;
        std::string key;
        int buttons;
        int code;  // on the cursor square (3, 6)
        bool picked;
        std::string lastKeyAfter, pieceName, player;
    };
    const Case cases[] = {
        {"left button", "", 1, kKnight1, true, "5", "knight  ", "1"},
        {"key 5", "5", 0, kQueen2, true, "5", "queen   ", "2"},
        {"key q", "q", 0, kPawn1, true, "q", "pawn    ", "1"},
        {"left button over an empty square", "", 1, 0, false, "", "", ""},
        {"key q over an empty square", "q", 0, 1, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.board[3][6] = c.code;
        setFromAndCursor({0, 0}, {3, 6});
        g.heldPiece = kRook2;
        g.lastKey = c.key;
        g.mouseButtons = static_cast<int16_t>(c.buttons);
        g.mouseX = g.mouseY = 7;

        g.runCommand();

        EXPECT_EQ(g.lastKey, c.lastKeyAfter);
        EXPECT_EQ(g.heldPiece, c.picked ? c.code : kRook2);
        EXPECT_EQ(from(), (c.picked ? Sq{3, 6} : Sq{0, 0}));
        if (c.picked) {
            EXPECT_EQ(g.heldPieceName, c.pieceName);
            EXPECT_EQ(g.heldPlayer, c.player);
        }
        EXPECT_EQ(g.mouseX, c.buttons != 0 ? 100 : 7);
        EXPECT_EQ(g.mouseY, c.buttons != 0 ? 100 : 7);
        EXPECT_EQ(g.board[3][6], c.code) << "a pick-up leaves the piece where it stands";
    }
}

TEST_F(Commands, DropReplacesWhateverStandsThereAndLeavesTheShade) {
    struct Case {
        const char* name;
        std::string key;
        int buttons;
    };
    const Case cases[] = {{"right button", "", 2}, {"Enter", "\r", 0}, {"e", "e", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Sq from : {Sq{1, 7}, Sq{2, 7}}) {  // a light and a dark square
            place({{from.col, from.row, kKnight1}, {4, 4, kBishop2}});
            setFromAndCursor(from, {4, 4});
            g.heldPiece = kKnight1;
            g.lastKey = c.key;
            g.mouseButtons = static_cast<int16_t>(c.buttons);

            g.runCommand();

            EXPECT_EQ(g.board[4][4], kKnight1);
            EXPECT_EQ(g.board[from.col][from.row], g.squareShade[from.col][from.row]);
            EXPECT_EQ(g.heldPiece, kKnight1) << "the piece stays held";
            expectWholeBoardShown();
            g.board[4][4] = g.squareShade[4][4];
        }
    }
}

TEST_F(Commands, DropDoesNothingOnTheFromSquareOrWithNoPieceHeld) {
    struct Case {
        const char* name;
        int held;
        Sq cursor;
    };
    const Case cases[] = {{"on the from square", kKnight1, {1, 7}},
                          {"nothing held yet", 0, {4, 4}},
                          {"an empty code held", 1, {4, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place({{1, 7, kKnight1}, {4, 4, kBishop2}});
        setFromAndCursor({1, 7}, c.cursor);
        g.heldPiece = c.held;
        g.mouseButtons = 2;

        g.runCommand();

        EXPECT_EQ(g.board[1][7], kKnight1);
        EXPECT_EQ(g.board[4][4], kBishop2);
        EXPECT_EQ(shownColour({4, 4}), 0) << "the board is not redrawn";
    }
}

TEST_F(Commands, BothButtonsGiveNoCommandButResetThePointerCopies) {
    place({{2, 2, kRook1}});
    setFromAndCursor({5, 5}, {2, 2});
    g.mouseButtons = 3;
    g.lastKey = "";

    g.runCommand();

    EXPECT_EQ(g.lastKey, "");
    EXPECT_EQ(g.heldPiece, 0);
    EXPECT_EQ(g.mouseX, 100);
    EXPECT_EQ(g.mouseY, 100);
    expectShowsItsPicture({5, 5});  // the from square is redrawn first, whatever the command
}

TEST_F(Commands, NewGameIsRequestedAndTheStepEndsAtOnce) {
    g.lastKey = "n";
    g.cursorCol = 8;  // out of the board only to show that the last step is not carried out
    g.runCommand();
    EXPECT_TRUE(g.newGameRequested);
    EXPECT_EQ(g.cursorCol, 8);
}

TEST_F(Commands, CursorIsKeptOnTheBoard) {
    const std::pair<int, int> wraps[] = {{-1, 7}, {8, 0}, {0, 0}, {7, 7}};
    for (const auto& [before, after] : wraps) {
        g.lastKey = "x";
        g.cursorCol = g.cursorRow = before;
        g.runCommand();
        EXPECT_EQ(cursor(), (Sq{after, after})) << "from " << before;
    }
}

// ---- moves through moveEntry and runCommand ----

class Play : public Commands {
  protected:
    // One pass of the main loop's move step: the pointer goes to the square (a little off
    // the last spot, so that the drain after a key sees it move), then the event comes.
    void pass(Sq square, std::function<void()> event, std::function<void()> later = {}) {
        tm.mouse.hostButtons(0);
        tm.pacer.polls = 0;
        wiggle_ = wiggle_ == 8 ? 12 : 8;
        script.clear();
        script[1] = [this, square] { pointAt(square, wiggle_); };
        script[10] = std::move(event);
        if (later) script[13] = std::move(later);
        g.moveEntry();
        g.runCommand();
    }
    void click(Sq square, int buttons) {
        pass(square, [this, buttons] { tm.mouse.hostButtons(buttons); });
    }
    void key(Sq square, std::string k) {
        pass(square, [this, k] { tm.keyboard.push(k); });
    }

  private:
    int wiggle_ = 8;
};

TEST_F(Play, MovesWithTheMouseAndTheKeyboard) {
    place({{1, 7, kKnight1}, {3, 1, kPawn2}, {3, 4, kBishop1}});

    click({1, 7}, 1);  // pick up the knight
    EXPECT_EQ(g.heldPiece, kKnight1);
    click({2, 5}, 2);  // and drop it
    EXPECT_EQ(g.board[2][5], kKnight1);
    EXPECT_EQ(g.board[1][7], g.squareShade[1][7]);

    click({3, 1}, 1);
    click({3, 4}, 2);  // three rows: refused, nothing moves
    EXPECT_EQ(g.board[3][1], kPawn2);
    EXPECT_EQ(g.board[3][4], kBishop1);
    EXPECT_EQ(g.titleText, kRefusalMessage);
    click({3, 3}, 2);  // the cursor went back to the pawn, so a right click alone moves it on
    EXPECT_EQ(g.board[3][3], kPawn2);
    EXPECT_EQ(g.board[3][1], g.squareShade[3][1]);

    key({2, 5}, "5");  // the knight again, by the keyboard
    EXPECT_EQ(g.heldPiece, kKnight1);
    key({2, 4}, "e");  // not a knight's move, but a keyboard drop is not judged
    EXPECT_EQ(g.board[2][4], kKnight1);
    EXPECT_EQ(g.board[2][5], g.squareShade[2][5]);
    expectWholeBoardShown();
}

TEST_F(Play, CastlingAndPromotionReachTheBoard) {
    place({{4, 0, kKing2}, {0, 6, kPawn2}});

    click({4, 0}, 1);
    tm.keyboard.push("y");  // waiting before the drain: thrown away, not an answer
    pass(
        {1, 0}, [this] { tm.mouse.hostButtons(2); }, [this] { tm.keyboard.push("Y"); });
    EXPECT_EQ(tm.pacer.polls, 13) << "the prompt waited for its answer";
    EXPECT_EQ(g.board[1][0], kKing2);
    EXPECT_EQ(g.board[4][0], g.squareShade[4][0]);
    EXPECT_EQ(g.castleDone[1], 1);

    click({0, 6}, 1);
    click({0, 7}, 2);
    EXPECT_EQ(g.board[0][7], kQueen2);
    EXPECT_EQ(g.board[0][6], g.squareShade[0][6]);
    EXPECT_EQ(g.heldPiece, kQueen2);
}

}  // namespace
}  // namespace gx::test
