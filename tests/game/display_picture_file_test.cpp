#include <gtest/gtest.h>

#include "game/display/picture_file.h"
#include "support/screen_reading.h"
#include "support/test_machine.h"

namespace gx {
namespace {

using test::TempDir;
using test::TestMachine;

std::string loadFailure(const TempDir& dir, const std::string& name,
                        std::vector<uint8_t>* buffer = nullptr) {
    Files files(dir.path().string());
    std::vector<uint8_t> local;
    try {
        loadPictureFiles(files, name, buffer ? *buffer : local, "loadPicture");
    } catch (const FatalError& e) {
        return std::string(e.text()) + " " + e.file();
    }
    return "none";
}

TEST(PictureFiles, BoundsGiveTheBufferSize) {
    struct Case {
        std::string bounds;
        std::string failure;
        size_t capacity;
    } cases[] = {
        {"0,0,19,0,19", "none", 1444},
        {"0\r\n0\r\n19\r\n0\r\n19\r\n", "none", 1444},
        {"5 0 19 0 19 999", "none", 1444},
        {"0,0,20.4,0,20", "none", 1632},
        {"0,0,128,0,128", "none", 65536},
        {"0,0,19,0", "Eingabe nach Dateiende p.tpc", 0},
        {"0,5,5,0,19", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,0,-19,0,19", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,0,16385,0,1", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,0,32767,0,1", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,0,40000,0,1", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,-10,10,-10,10", "none", 1600},
        {"0,10,-10,0,10", "Index außerhalb des Bereichs p.tpc", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("p.tpc", c.bounds);
        dir.write("p.PIC", test::imageFile(test::recordOf(20, 20, 9)));
        std::vector<uint8_t> buffer;
        EXPECT_EQ(loadFailure(dir, "p", &buffer), c.failure) << c.bounds;
        if (c.failure == "none") {
            EXPECT_EQ(buffer.size(), c.capacity) << c.bounds;
        }
    }
}

TEST(PictureFiles, ImageFileFailures) {
    const auto good = test::imageFile(test::recordOf(20, 20, 9));  // L = 404
    auto withLength = [&](size_t length) {
        auto f = good;
        f[5] = static_cast<uint8_t>(length & 0xFF);
        f[6] = static_cast<uint8_t>(length >> 8);
        return f;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> longer = good;
    longer.insert(longer.end(), 50, 3);
    std::vector<uint8_t> otherHeader = good;
    otherHeader[0] = 0x42;
    otherHeader[1] = otherHeader[3] = 0x77;
    auto tooLong = withLength(409);  // one byte more than 102 elements hold
    tooLong.resize(7 + 409, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int elements;
        std::string failure;
    } cases[] = {
        {"good", good, 101, "none"},
        {"empty", {}, 101, "Falscher Dateimodus p.PIC"},
        {"six bytes", cut(6), 101, "Falscher Dateimodus p.PIC"},
        {"one data byte short", cut(good.size() - 1), 101, "Falscher Dateimodus p.PIC"},
        {"bytes after the data are never read", longer, 101, "none"},
        {"any type byte, segment and offset", otherHeader, 101, "none"},
        {"length larger than the buffer", tooLong, 102, "Index außerhalb des Bereichs p.PIC"},
        {"length exactly the buffer", withLength(404), 101, "none"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("p.tpc", test::boundsText(c.elements));
        dir.write("p.PIC", c.image);
        EXPECT_EQ(loadFailure(dir, "p"), c.failure) << c.name;
    }
}

TEST(PictureFiles, MissingFilesAndTheOrderOfTheChecks) {
    TempDir dir;
    EXPECT_EQ(loadFailure(dir, "p"), "Datei nicht gefunden p.tpc");
    dir.write("p.tpc", test::boundsText(101));
    EXPECT_EQ(loadFailure(dir, "p"), "Datei nicht gefunden p.PIC");
    // Bounds that give no buffer stop the load before the image file is opened.
    dir.write("p.tpc", "0,3,3,0,10");
    EXPECT_EQ(loadFailure(dir, "p"), "Index außerhalb des Bereichs p.tpc");
    // A directory where a file should be counts as missing.
    std::filesystem::create_directory(dir.path() / "d.tpc");
    EXPECT_EQ(loadFailure(dir, "d"), "Datei nicht gefunden d.tpc");
}

TEST(PictureFiles, NamesAreMatchedWithoutRegardToCaseWhenNotFoundExactly) {
    TempDir dir;
    dir.write("KNIGHT10.TPC", test::boundsText(101));
    dir.write("Knight10.pic", test::imageFile(test::recordOf(20, 20, 9)));
    EXPECT_EQ(loadFailure(dir, "knight10"), "none");
    // The exact name wins over one that differs only in case.
    dir.write("knight10.tpc", "0,0,0,0,0");
    EXPECT_EQ(loadFailure(dir, "knight10"), "Index außerhalb des Bereichs knight10.tpc");
}

// Squares: the picture a code names, and the status texts the naming leaves.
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
    EXPECT_EQ(test::solidColourAt(tm.screen, 131 + 20 * 0, 20 + 20 * 2), 5);
}

TEST_F(SquareDrawing, SidePanelFrameAndPictures) {
    g.panelLeft = 3;
    g.panelTop = 3;
    g.panelRight = 93;
    g.panelBottom = 196;
    g.drawSidePanel();
    struct {
        int x, y, colour;
    } frame[] = {{1, 1, 19}, {95, 198, 19}, {2, 2, 22}, {94, 197, 22}, {3, 3, 25},  {93, 196, 25},
                 {4, 4, 22}, {92, 195, 22}, {5, 5, 19}, {91, 194, 19}, {48, 1, 19}, {3, 100, 25},
                 {0, 0, 0},  {96, 199, 0},  {6, 6, 0},  {90, 193, 0}};
    for (auto f : frame) EXPECT_EQ(tm.screen.point(f.x, f.y), f.colour) << f.x << "," << f.y;
    const int at[6][2] = {{20, 80}, {55, 80}, {20, 115}, {55, 115}, {20, 150}, {55, 150}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(test::solidColourAt(tm.screen, at[i][0], at[i][1], 30), 200 + i);
    EXPECT_EQ(g.pictureName, "king");
}

}  // namespace
}  // namespace gx
