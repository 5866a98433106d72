// The command step after each move entry: the buttons become commands, then the command in
// lastKey picks a piece up, drops the held piece or asks for a new game.
#include "game/shell/game.h"

namespace gx {

void Game::runCommand() {
    drawCol = fromCol;
    drawRow = fromRow;
    drawSquare();

    if (mouseButtons == 1)
        lastKey = "5";
    else if (mouseButtons == 2)
        lastKey = kEnter;
    // Only our copies of the pointer state.
    // As the original: the next event wait starts from them, so its first pass sees the real
    // position as a change and the drain can let go of the button.
    if (mouseButtons != 0) {
        mouseX = 100;
        mouseY = 100;
    }

    if (lastKey == "5" || lastKey == "q") {
        const int code = board[cursorCol][cursorRow];
        if (code > 1) {
            heldPiece = code;
            fromCol = cursorCol;
            fromRow = cursorRow;
            drawCol = cursorCol;
            drawRow = cursorRow;
            pictureNameForCode();  // the status texts take the piece's name and side
        } else {
            lastKey = "";
        }
    } else if (lastKey == kEnter || lastKey == "e") {
        // Whatever stands on the cursor square is replaced; the square left behind gets its shade.
        if (heldPiece > 1 && (cursorCol != fromCol || cursorRow != fromRow)) {
            board[cursorCol][cursorRow] = heldPiece;
            board[fromCol][fromRow] = squareShade[fromCol][fromRow];
            drawBoard();
        }
    } else if (lastKey == "n") {
        // The main loop ends this game at once and run() starts the next one.
        newGameRequested = true;
        return;
    }

    // As the original: the cursor square is brought back onto the board, where moveEntry always
    // leaves it, so this changes nothing.
    if (cursorCol < 0)
        cursorCol = 7;
    else if (cursorCol > 7)
        cursorCol = 0;
    if (cursorRow < 0)
        cursorRow = 7;
    else if (cursorRow > 7)
        cursorRow = 0;
}

}  // namespace gx
