// Start-up, the sequence that begins every game, the slide-in and the main loop.
#include "game/shell/game.h"

namespace gx {

void Game::run() {
    startUp();
    // A new game asked for inside a pass ends that pass and mainLoop returns here: the next game
    // starts from the top of this loop, so nothing recurses however many games are played.
    do newGame();
    while (!mainLoop());
}

void Game::resumeAtPass() {
    if (mainLoop()) return;
    do newGame();
    while (!mainLoop());
}

void Game::startUp() {
    mouseStartUp();
    m.screen.setMode();
    // As the original: 4001 cells of 4 bytes, more than the one strip it holds needs.
    stripBuffer.assign(4001 * 4, 0);

    squareSize = 20;
    const int panelWidth = 90;
    panelLeft = 3;
    panelRight = panelLeft + panelWidth;
    panelTop = 3;
    panelBottom = 196;
    slideStopX = (320 - panelWidth - 8 * squareSize) / 2 + panelWidth + 5;

    setUpPalette();
    loadGameData();
}

void Game::newGame() {
    newGameRequested = false;
    m.screen.clear();
    m.screen.locate(1, 1);
    mousePointer("Off");
    titleText = kTitle;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) board[c][r] = startPosition[c][r];
    boardLeft = (320 - 8 * squareSize) / 2;
    boardTop = (200 - 8 * squareSize) / 2;
    drawBoard();
    slideBoardIn();
    boardLeft = slideStopX + 1;
    drawSidePanel();
    mousePointer("On");
    castleDone[1] = 0;
    castleDone[2] = 0;
    // As the original: the pointer is shown a second time; two shows after one hide leave it
    // shown.
    mousePointer("On");
}

void Game::slideBoardIn() {
    // Each pass moves columns 35..314 of rows 1..199 one pixel right, strip by strip from the
    // right, until the probe left of the board's place reads the background.
    while (m.screen.point(slideStopX, 100) != 0) {
        for (int stripX = 295; stripX >= 16; stripX -= 20) {
            m.screen.getImage(stripX, 1, stripX + 19, 199, stripBuffer);
            m.screen.putImage(stripX + 1, 1, stripBuffer);
        }
        m.pacer.animationFrame();
    }
}

bool Game::mainLoop() {
    while (lastKey != kEsc) {
        m.pacer.passBegins();
        drawStatusBar();
        moveEntry();
        runCommand();
        if (newGameRequested) return false;
    }
    return true;
}

}  // namespace gx
