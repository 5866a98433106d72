// Castling: the yes/no prompt in the title line. Only the king moves; each king may castle once
// per game.
#include "game/shell/game.h"

namespace gx {

void Game::castlePrompt() {
    // Flag 1 belongs to the king of code 10, flag 2 to the king of code 11.
    const int flag = board[fromCol][fromRow] - 9;
    if (castleDone[flag] != 0) return;

    // Only the keyboard is read here; any key but "y" and "n", Esc included, is thrown away.
    // As the original: lastKey is tested before the first read, so a "y" or "n" read with the
    // drop's own event answers at once; the prompt and its age are set again on every pass.
    while (lastKey != "y" && lastKey != "n") {
        titleText = kCastlePromptText;
        messageAge = 0;
        lastKey = readKeyLowerCased();
        drawTitleBar();
    }

    if (lastKey == "y") {
        // Accepted whatever the king rule decided: this takes back the refusal of a longer drop.
        cursorCol = targetCol;
        cursorRow = targetRow;
        moveRefused = 0;
        castleDone[flag] = 1;
    }
}

}  // namespace gx
