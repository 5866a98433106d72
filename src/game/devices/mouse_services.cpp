// The program's mouse layer: the operations it asks of the driver through the gateway, and the
// start-up that decodes the thunks and detects the driver. Which thunk serves an operation is
// fixed: the reset and the plain show go through the mouse thunk, all else through the general
// gateway with interrupt 0x33. Inputs a function does not use are passed as 0.
#include "game/shell/game.h"

namespace gx {

namespace {
constexpr int kMouseInterrupt = 0x33;
}

void Game::buildMouseCode() {
    m.gateway.buildMouseCode();
}

void Game::buildGateway() {
    m.gateway.buildGateway();
    // As the original: the mouse set-up made here, which the reset that follows at start-up
    // undoes at once.
    int16_t xMin = 1, xMax = 319, yMin = 1, yMax = 199;
    mouseRange(xMin, xMax, yMin, yMax);
    int16_t speed = 30;
    mouseSpeed(speed);
    int16_t x = 200, y = 100;
    mouseMove(x, y);
    mousePointer("On");
}

int16_t Game::mouseReset() {
    int16_t ax = 0, bx = 0, cx = 0, dx = 0;
    m.gateway.mouseCall(ax, bx, cx, dx);
    return ax;
}

void Game::mouseShow() {
    int16_t ax = 1, bx = 0, cx = 0, dx = 0;
    m.gateway.mouseCall(ax, bx, cx, dx);
}

void Game::mousePointer(const std::string& state) {
    // Compared byte for byte: "on" or any other text makes no call.
    int16_t ax = 0;
    if (state == "On")
        ax = 1;
    else if (state == "Off")
        ax = 2;
    else
        return;
    int16_t bx = 0, cx = 0, dx = 0;
    m.gateway.callInterrupt(kMouseInterrupt, ax, bx, cx, dx);
}

void Game::mouseRange(int16_t& xMin, int16_t& xMax, int16_t& yMin, int16_t& yMax) {
    int16_t ax = 7, bx = 0;
    m.gateway.callInterrupt(kMouseInterrupt, ax, bx, xMin, xMax);
    ax = 8;
    bx = 0;
    m.gateway.callInterrupt(kMouseInterrupt, ax, bx, yMin, yMax);
}

void Game::mouseSpeed(int16_t& n) {
    int16_t ax = 0x0F, bx = 0, vertical = static_cast<int16_t>(2 * n);
    m.gateway.callInterrupt(kMouseInterrupt, ax, bx, n, vertical);
}

void Game::mouseMove(int16_t& x, int16_t& y) {
    int16_t ax = 4, bx = 0;
    m.gateway.callInterrupt(kMouseInterrupt, ax, bx, x, y);
}

void Game::mouseStartUp() {
    buildMouseCode();
    buildGateway();
    const int16_t mouseFound = mouseReset();
    if (mouseFound != -1)
        m.console << "Mouse not found\n";
    else
        m.console << "Mouse found and initialized\n";
    mouseShow();
}

}  // namespace gx
