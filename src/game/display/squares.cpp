// Squares and the board: each square is one whole picture showing its shade and its piece,
// read from its two files at every draw.
#include "game/shell/game.h"
#include "machine/errors.h"

namespace gx {
namespace {

constexpr const char* kBaseNames[14] = {"bsq",     "wsq",     "pawn2",   "pawn1", "knight2",
                                        "knight1", "bishop2", "bishop1", "rook2", "rook1",
                                        "king2",   "king1",   "queen2",  "queen1"};

}  // namespace

const char* pictureBaseName(int code) {
    return code >= 0 && code <= 13 ? kBaseNames[code] : nullptr;
}

std::string Game::squarePictureName(int col, int row) const {
    const int code = board[col][row];
    std::string name;
    if (const char* base = pictureBaseName(code)) name = base;
    if (code > 1) {
        if (squareShade[col][row] == 1) name += '1';
        if (squareShade[col][row] == 0) name += '0';
    }
    return name;
}

void Game::putPicture(const std::string& name, const std::vector<uint8_t>& buffer, int x, int y) {
    try {
        m.screen.putImage(x, y, buffer);
    } catch (FatalError& e) {
        e.setFileIfEmpty(name + ".PIC");
        throw;
    }
}

void Game::putSquare(const std::string& name, const std::vector<uint8_t>& buffer, int col,
                     int row) {
    putPicture(name, buffer, boardLeft + col * squareSize, boardTop + row * squareSize);
}

void Game::pictureNameForCode() {
    if (const char* base = pictureBaseName(board[drawCol][drawRow])) pictureName = base;
    if ((lastKey == "5" || lastKey == "q") && !pictureName.empty()) {
        heldPieceName = pictureName.substr(0, pictureName.size() - 1);
        heldPlayer = pictureName.substr(pictureName.size() - 1);
    }
    if (heldPieceName.size() < 8) heldPieceName.resize(8, ' ');
}

void Game::drawSquare() {
    pictureName.clear();
    pictureNameForCode();
    pictureName = squarePictureName(drawCol, drawRow);
    loadPicture();
    putSquare(pictureName, pictureBuffer, drawCol, drawRow);
}

void Game::drawBoard() {
    for (drawCol = 0; drawCol <= 7; ++drawCol)
        for (drawRow = 0; drawRow <= 7; ++drawRow) {
            pictureName.clear();
            drawSquare();
        }
}

}  // namespace gx
