// The piece rules: whether the piece on the from square may be dropped on the cursor square.
// A refusal sets the cursor back on the from square and raises moveRefused.
// As the original: the tests go on after a refusal and read the cursor square as it then is,
// which is what keeps the original's verdicts (a refused pawn on its last row still turns into a
// queen on its own square, a refused queen walks no path).
#include <cstdlib>

#include "game/shell/game.h"

namespace gx {
namespace {

int signOf(int v) {
    return (v > 0) - (v < 0);
}

void refuse(Game& g) {
    g.cursorCol = g.fromCol;
    g.cursorRow = g.fromRow;
    g.moveRefused = 1;
}

// A square on a path blocks when a piece stands there.
// As the original: a piece with exactly the mover's code never blocks, so another piece of the
// same kind and side is passed over.
bool blocks(const Game& g, int col, int row, int mover) {
    const int code = g.board[col][row];
    return code > 1 && code != mover;
}

// The pawn becomes the queen of its side on the cursor square, which is redrawn; the from square
// keeps the pawn until the drop writes heldPiece.
void promote(Game& g, int queen) {
    g.heldPiece = queen;
    g.board[g.cursorCol][g.cursorRow] = queen;
    g.drawCol = g.cursorCol;
    g.drawRow = g.cursorRow;
    g.drawSquare();
}

void pawnRule(Game& g, int mover) {
    const bool side2 = mover == kPawn2;
    const int d = side2 ? 1 : -1;
    const int startRow = side2 ? 1 : 6;
    const int lastRow = side2 ? 7 : 0;
    const int queen = side2 ? kQueen2 : kQueen1;
    const int preySide = side2 ? 1 : 2;

    // A capture, diagonally forward onto the other side, ends the judging at once.
    if (g.targetCode > 1 && sideOf(g.targetCode) == preySide && g.cursorRow == g.fromRow + d &&
        std::abs(g.cursorCol - g.fromCol) == 1) {
        if (g.cursorRow == lastRow) promote(g, queen);
        return;
    }

    const bool sameCol = g.cursorCol == g.fromCol;
    const bool oneStep = g.cursorRow == g.fromRow + d;
    const bool twoSteps = g.fromRow == startRow && g.cursorRow == g.fromRow + 2 * d;
    if (!(sameCol && (oneStep || twoSteps))) refuse(g);

    // The column from the from square to the target, both included: the pawn itself never
    // blocks, and any piece on the target does.
    if (g.cursorRow != g.fromRow) {
        const int first = g.fromRow, last = g.cursorRow, step = signOf(last - first);
        for (int scanRow = first;; scanRow += step) {
            if (blocks(g, g.cursorCol, scanRow, mover)) refuse(g);
            if (scanRow == last) break;
        }
    }

    // As the original: read after the tests, so a pawn already on its last row is refused and
    // still becomes a queen on its own square.
    if (g.cursorRow == lastRow) promote(g, queen);
}

void knightRule(Game& g) {
    const int dc = std::abs(g.cursorCol - g.fromCol), dr = std::abs(g.cursorRow - g.fromRow);
    if (!((dc == 2 && dr == 1) || (dc == 1 && dr == 2))) refuse(g);
}

// The diagonal walk toward the target as clicked: every square before the target, the from
// square first; the target itself is not examined.
void diagonalWalk(Game& g, int mover) {
    const int dc = g.targetCol - g.fromCol, dr = g.targetRow - g.fromRow;
    if (dc == 0 || dr == 0 || std::abs(dc) != std::abs(dr)) return;
    const int stepCol = signOf(dc), stepRow = signOf(dr);
    int scanRow = g.fromRow;
    for (int scanCol = g.fromCol; scanCol != g.targetCol; scanCol += stepCol) {
        if (blocks(g, scanCol, scanRow, mover)) refuse(g);
        scanRow += stepRow;
    }
}

// The rook's two walks, each over the squares strictly between the from square and the cursor
// square as it stands when the walk begins.
void straightWalks(Game& g, int mover) {
    if (g.cursorRow != g.fromRow) {
        const int end = g.cursorRow, step = signOf(end - g.fromRow);
        for (int scanRow = g.fromRow + step; scanRow != end; scanRow += step)
            if (blocks(g, g.cursorCol, scanRow, mover)) refuse(g);
    }
    if (g.cursorCol != g.fromCol) {
        const int end = g.cursorCol, step = signOf(end - g.fromCol);
        for (int scanCol = g.fromCol + step; scanCol != end; scanCol += step)
            if (blocks(g, scanCol, g.cursorRow, mover)) refuse(g);
    }
}

void bishopRule(Game& g, int mover) {
    if (std::abs(g.cursorCol - g.fromCol) != std::abs(g.cursorRow - g.fromRow)) refuse(g);
    diagonalWalk(g, mover);
}

void rookRule(Game& g, int mover) {
    if (g.cursorRow != g.fromRow && g.cursorCol != g.fromCol) refuse(g);
    straightWalks(g, mover);
}

void kingRule(Game& g) {
    if (std::abs(g.cursorCol - g.fromCol) > 1 || std::abs(g.cursorRow - g.fromRow) > 1) refuse(g);
    // As the original: the offer reads the target as clicked, so it comes whether or not the
    // drop was refused.
    if (g.targetRow == g.fromRow && (g.targetCol == 1 || g.targetCol == 6) &&
        g.board[g.targetCol][g.targetRow] <= 1)
        g.castlePrompt();
}

void queenRule(Game& g, int mover) {
    const bool straight = g.cursorRow == g.fromRow || g.cursorCol == g.fromCol;
    const bool diagonal = std::abs(g.cursorCol - g.fromCol) == std::abs(g.cursorRow - g.fromRow);
    if (!straight && !diagonal) refuse(g);
    // As the original: a refused drop has its cursor on the from square and takes the straight
    // branch, which then examines nothing.
    if (g.cursorCol == g.fromCol || g.cursorRow == g.fromRow)
        straightWalks(g, mover);
    else
        diagonalWalk(g, mover);
}

}  // namespace

void Game::judgeDrop() {
    const int mover = board[fromCol][fromRow];
    switch (mover) {
        case kPawn2:
        case kPawn1:
            pawnRule(*this, mover);
            break;
        case kKnight2:
        case kKnight1:
            knightRule(*this);
            break;
        case kBishop2:
        case kBishop1:
            bishopRule(*this, mover);
            break;
        case kRook2:
        case kRook1:
            rookRule(*this, mover);
            break;
        case kKing2:
        case kKing1:
            kingRule(*this);
            break;
        case kQueen2:
        case kQueen1:
            queenRule(*this, mover);
            break;
        default:
            break;  // an empty from square: no rule applies
    }
}

}  // namespace gx
