// The event wait: polls the keyboard and the mouse driver until a key arrives or the mouse state
// differs from the one held at entry, redrawing the from square, the cursor square and the title
// line on every pass so that a title message times out while the players are idle.
#include "game/shell/game.h"

namespace gx {

std::string Game::readKeyLowerCased() {
    std::string key = m.readKey();
    // Only A to Z change.
    // As the original: the whole key text is lower-cased, so the scan code of a key without a
    // character changes too when it falls in that range (Up, 72, is "H"); no command reads it.
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return key;
}

void Game::eventWait() {
    const int16_t startX = mouseX, startY = mouseY, startButtons = mouseButtons;
    // A picture name and buffer of the wait's own, so that the squares it draws leave
    // pictureName, pictureBuffer and the status texts alone.
    std::string ownName;
    std::vector<uint8_t> ownBuffer;

    // The test comes before each pass, so the pass that sees the change still runs to its end.
    while (mouseX == startX && mouseY == startY && mouseButtons == startButtons &&
           lastKey.empty()) {
        lastKey = readKeyLowerCased();

        int16_t ax = 3;  // mouse function 3: button state into BX, x into CX, y into DX
        m.gateway.callInterrupt(0x33, ax, mouseButtons, mouseX, mouseY);

        // As the original: the squares go through drawCol and drawRow, left at the cursor square,
        // and the one square is drawn twice when the from square is the cursor square.
        const int squares[2][2] = {{fromCol, fromRow}, {cursorCol, cursorRow}};
        for (const auto& sq : squares) {
            drawCol = sq[0];
            drawRow = sq[1];
            ownName = squarePictureName(drawCol, drawRow);
            loadPictureInto(ownName, ownBuffer);
            putSquare(ownName, ownBuffer, drawCol, drawRow);
        }

        drawTitleBar();
    }
}

}  // namespace gx
