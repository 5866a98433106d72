// A Game on a TestMachine with an empty board of checkered shades, the picture set in a temporary
// folder (each board picture one colour of its own) and a poll script for the keyboard and mouse.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace gx::test {

struct Sq {
    int col = 0, row = 0;
    bool operator==(const Sq&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Sq& s) {
    return os << "(" << s.col << "," << s.row << ")";
}

struct Placement {
    int col, row, code;
};

class RulesTest : public ::testing::Test {
  protected:
    static constexpr int kPollLimit = 5000;  // a wait still running by then is a fault
    static constexpr int kLeft = 131, kTop = 20;

    TempDir dir;
    TestMachine tm{dir};
    Game g{tm.machine};
    // Actions run at the poll of that number (counted by tm.pacer.polls).
    std::map<int, std::function<void()>> script;

    RulesTest() {
        for (const auto& name : boardPictureNames())
            writePicture(dir, name, 20, 20, boardPictureColour(name));
        tm.screen.setMode();
        tm.gateway.buildGateway();
        g.squareSize = 20;
        g.boardLeft = kLeft;
        g.boardTop = kTop;
        g.titleText = kTitle;
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r) {
                g.squareShade[c][r] = startShade(c, r);
                g.board[c][r] = g.squareShade[c][r];
            }
        tm.pacer.onPoll = [this] {
            if (auto it = script.find(tm.pacer.polls); it != script.end()) it->second();
            if (tm.pacer.polls > kPollLimit) throw std::runtime_error("the wait did not end");
        };
        syncMouse();
    }

    void place(const std::vector<Placement>& pieces) {
        for (const auto& p : pieces) g.board[p.col][p.row] = p.code;
    }
    // The game's copies of the mouse state made equal to the driver's.
    void syncMouse() {
        g.mouseX = static_cast<int16_t>(tm.mouse.x());
        g.mouseY = static_cast<int16_t>(tm.mouse.y());
        g.mouseButtons = static_cast<int16_t>(tm.mouse.buttons());
    }
    static int pixelX(Sq s, int dx = 10) { return kLeft + 20 * s.col + dx; }
    static int pixelY(Sq s, int dy = 10) { return kTop + 20 * s.row + dy; }
    void pointAt(Sq s, int d = 10) { tm.mouse.hostMotion(pixelX(s, d), pixelY(s, d)); }

    // The colour shown at a square's corner, and the colour of the picture its code names.
    uint8_t shownColour(Sq s) const { return tm.screen.point(pixelX(s, 0), pixelY(s, 0)); }
    uint8_t pictureColour(Sq s) const {
        return boardPictureColour(
            squarePicture(g.board[s.col][s.row], g.squareShade[s.col][s.row]));
    }
    void expectShowsItsPicture(Sq s) const {
        EXPECT_EQ(shownColour(s), pictureColour(s)) << "square " << s;
    }

    // Judges the drop of the piece on `from` onto `to` as the move entry sets it up.
    void judge(Sq from, Sq to) {
        g.fromCol = from.col;
        g.fromRow = from.row;
        g.cursorCol = to.col;
        g.cursorRow = to.row;
        g.targetCode = g.board[to.col][to.row];
        g.targetCol = to.col;
        g.targetRow = to.row;
        g.judgeDrop();
    }
    Sq cursor() const { return {g.cursorCol, g.cursorRow}; }
    Sq from() const { return {g.fromCol, g.fromRow}; }
};

}  // namespace gx::test
