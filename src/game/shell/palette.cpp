#include "game/shell/game.h"

namespace gx {

// The default palette, then a red ramp for one side's pieces and a grey ramp for the squares.
void Game::setUpPalette() {
    m.screen.resetPalette();
    for (int i = 66; i <= 81; ++i) m.screen.setPaletteEntry(i, 3 * i - 188);
    for (int i = 100; i <= 150; ++i) {
        const int v = i - 100;
        m.screen.setPaletteEntry(i, v + 256 * v + 65536 * v);
    }
}

}  // namespace gx
