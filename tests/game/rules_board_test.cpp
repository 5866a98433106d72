// The board codes' sides.
#include <gtest/gtest.h>

#include "game/shell/game.h"

namespace gx {
namespace {

TEST(SideOf, EmptySquaresHaveNoSideEvenCodesSide2OddCodesSide1) {
    const int expected[14] = {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1};
    for (int code = 0; code < 14; ++code)
        EXPECT_EQ(sideOf(code), expected[code]) << "code " << code;
}

}  // namespace
}  // namespace gx
