// Squares: the picture a code names, drawn at its square, the status texts the naming leaves,
// and the whole board drawn from its files.
#include <gtest/gtest.h>

#include "support/screen_reading.h"
#include "support/test_machine.h"

namespace gx {
namespace {

using test::TempDir;
using test::TestMachine;

// The fixture sets up a screen, a picture set on disk and a board of 20-pixel squares with its
// corner at (131, 20). The tests put a code and a shade into the game, point drawCol and drawRow
// at the square, then draw or only name its picture. Since the test pictures are solid colours,
// reading one colour back from the square tells which file was drawn.
class SquareDrawing : public ::testing::Test {
  protected:
    SquareDrawing() {
        test::writePictureSet(dir);
        tm.screen.setMode();
        g.squareSize = 20;
        g.boardLeft = 131;
        g.boardTop = 20;
    }
    TempDir dir;
    TestMachine tm{dir};
    Game g{tm.machine};
};

// A piece's picture name is its kind, its side and the square's shade: kKnight1 on shade 1 gives
// "knight11". Square (3, 5) begins at 131 + 3 * 20 = 191 across and 20 + 5 * 20 = 120 down.
TEST_F(SquareDrawing, EachCodeDrawsItsPictureAtItsSquare) {
    struct Case {
        int code, shade;
        const char* picture;
    } cases[] = {
        {kLightSquare, 0, "wsq"},  {kDarkSquare, 1, "bsq"}, {kKnight1, 0, "knight10"},
        {kKnight1, 1, "knight11"}, {kQueen2, 1, "queen21"}, {kPawn1, 0, "pawn10"},
        {kKing2, 0, "king20"},
    };
    for (const Case& c : cases) {
        g.board[3][5] = c.code;
        g.squareShade[3][5] = c.shade;
        g.drawCol = 3;
        g.drawRow = 5;
        g.drawSquare();
        EXPECT_EQ(g.pictureName, c.picture);
        EXPECT_EQ(test::solidColourAt(tm.screen, 131 + 60, 20 + 100),
                  test::boardPictureColour(c.picture))
            << c.picture;
    }
    // A piece on a square of any other shade draws its base name alone.
    g.board[0][0] = kPawn2;
    g.squareShade[0][0] = 2;
    test::writePicture(dir, "pawn2", 20, 20, 77);
    g.drawCol = g.drawRow = 0;
    g.drawSquare();
    EXPECT_EQ(test::solidColourAt(tm.screen, 131, 20), 77);
}

// The rows share one game and must run in this order, because the last two expect the texts the
// third one left. The name is split before its last character and padded to eight: "king2" gives
// "king    " and "2". The "q" beside "bs      " is the end of "bsq", not the key.
TEST_F(SquareDrawing, NamingWhilePickingUpSetsTheStatusTexts) {
    struct Case {
        std::string key;
        int code;
        std::string name, player;
    } cases[] = {
        {"q", kKing2, "king    ", "2"},
        {"5", kKnight1, "knight  ", "1"},
        {"5", kDarkSquare, "bs      ", "q"},
        {"", kQueen1, "bs      ", "q"},  // no pick-up key: the texts stay
        {"e", kQueen1, "bs      ", "q"},
    };
    for (const Case& c : cases) {
        g.board[2][2] = c.code;
        g.drawCol = g.drawRow = 2;
        g.lastKey = c.key;
        g.pictureNameForCode();
        EXPECT_EQ(g.heldPieceName, c.name) << c.key << " " << c.code;
        EXPECT_EQ(g.heldPlayer, c.player) << c.key << " " << c.code;
    }
}

// The padding is applied even when the naming sets no status text.
TEST_F(SquareDrawing, TheFirstNamingPadsTheEmptyNameToEightBlanks) {
    g.drawCol = g.drawRow = 0;
    g.pictureNameForCode();
    EXPECT_EQ(g.heldPieceName, "        ");
    EXPECT_EQ(g.heldPlayer, "");
}

TEST_F(SquareDrawing, TheBoardIsDrawnFromItsFilesEveryTime) {
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r) {
            g.board[c][r] = test::startCode(c, r);
            g.squareShade[c][r] = test::startShade(c, r);
        }
    g.drawBoard();
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r) {
            ASSERT_EQ(test::solidColourAt(tm.screen, 131 + 20 * c, 20 + 20 * r),
                      test::boardPictureColour(
                          test::squarePicture(test::startCode(c, r), test::startShade(c, r))));
        }
    // A picture replaced on disk shows at the next draw: nothing is cached.
    test::writePicture(dir, "wsq", 20, 20, 5);
    g.drawBoard();
    // Square (0, 2) is an empty light one at the start, so it shows "wsq".
    EXPECT_EQ(test::solidColourAt(tm.screen, 131 + 20 * 0, 20 + 20 * 2), 5);
}

}  // namespace
}  // namespace gx
