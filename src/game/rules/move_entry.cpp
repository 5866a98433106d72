// Move entry: takes exactly one key or button event, makes the square under the pointer the
// cursor square, and judges a drop made with the right button.
#include "game/shell/game.h"

namespace gx {

void Game::moveEntry() {
    // Let go of the previous event. Each pass makes all three tests.
    // As the original: the first test reads a waiting key and throws it away, so keys typed
    // before the drain ends never reach a command.
    for (;;) {
        const bool keyWaiting = !m.readKey().empty();
        if (!keyWaiting && lastKey.empty() && mouseButtons == 0) break;
        lastKey = "";
        mouseButtons = 0;
        eventWait();
    }

    fromCol = cursorCol;
    fromRow = cursorRow;
    drawCol = fromCol;
    drawRow = fromRow;
    drawSquare();

    // Mouse movement alone does not end the wait.
    // As the original: the title is refreshed once more after each wait, whose every pass has
    // refreshed it; each refresh counts toward the message's time-out.
    do {
        eventWait();
        drawTitleBar();
    } while (lastKey.empty() && mouseButtons == 0);

    drawCol = cursorCol;
    drawRow = cursorRow;
    drawSquare();

    // As the original: integer division truncates toward zero, so a point up to 19 pixels left
    // of or above the board still gives column or row 0.
    const int col = (mouseX / 2 - boardLeft) / 20;
    const int row = (mouseY - boardTop) / 20;
    if (col < 0 || col > 7 || row < 0 || row > 7) return;
    cursorCol = col;
    cursorRow = row;

    const int fromSide = sideOf(board[fromCol][fromRow]);
    const int toSide = sideOf(board[cursorCol][cursorRow]);

    // Only a right-button drop is judged; a keyboard drop follows no piece rule.
    if (mouseButtons != 2) return;
    if (fromSide != toSide) {
        targetCode = board[cursorCol][cursorRow];
        targetCol = cursorCol;
        targetRow = cursorRow;
        judgeDrop();
        if (moveRefused == 1) refusalFeedback();
    } else {
        // Onto the own side, onto the from square itself, or from empty onto empty.
        cursorCol = fromCol;
        cursorRow = fromRow;
        refusalFeedback();
    }
}

}  // namespace gx
