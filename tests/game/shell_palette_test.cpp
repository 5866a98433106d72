// The palette the game sets up: a red ramp and a grey ramp over the default one.
#include <gtest/gtest.h>

#include "support/test_machine.h"

namespace gx {
namespace {

using test::TestMachine;

TEST(Palette, RampsOverTheDefault) {
    TestMachine tm;
    tm.screen.setMode();
    Game g(tm.machine);
    g.setUpPalette();
    const auto& p = tm.screen.palette();
    EXPECT_EQ(p[66], (Rgb6{10, 0, 0}));
    EXPECT_EQ(p[73], (Rgb6{31, 0, 0}));
    EXPECT_EQ(p[81], (Rgb6{55, 0, 0}));
    EXPECT_EQ(p[100], (Rgb6{0, 0, 0}));
    EXPECT_EQ(p[125], (Rgb6{25, 25, 25}));
    EXPECT_EQ(p[150], (Rgb6{50, 50, 50}));
    for (int untouched : {0, 15, 19, 20, 22, 25, 65, 82, 99, 151, 255})
        EXPECT_EQ(p[untouched], kDefaultPalette[untouched]) << untouched;
    const auto expected = test::gamePalette();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(p[i], expected[i]) << i;
}

}  // namespace
}  // namespace gx
