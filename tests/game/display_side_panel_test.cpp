// The side panel: its five outlines and a picture of each kind of piece in it.
#include <gtest/gtest.h>

#include "support/screen_reading.h"
#include "support/test_machine.h"

namespace gx {
namespace {

using test::TempDir;
using test::TestMachine;

// The fixture writes the picture set to a temporary folder and sets the screen mode, and the test
// then draws the panel once and reads single points and picture areas back. The folder is declared
// before the machine and the game, which are built on it in that order.
class SidePanel : public ::testing::Test {
  protected:
    SidePanel() {
        test::writePictureSet(dir);
        tm.screen.setMode();
    }
    TempDir dir;
    TestMachine tm{dir};
    Game g{tm.machine};
};

TEST_F(SidePanel, FrameAndPictures) {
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
    // Two columns and three rows, 35 pixels apart, each holding a solid picture of side 30.
    const int at[6][2] = {{20, 80}, {55, 80}, {20, 115}, {55, 115}, {20, 150}, {55, 150}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(test::solidColourAt(tm.screen, at[i][0], at[i][1], 30), 200 + i);
    EXPECT_EQ(g.pictureName, "king");
}

}  // namespace
}  // namespace gx
