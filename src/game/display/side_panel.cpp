#include <cstdlib>

#include "game/shell/game.h"

namespace gx {

// Five outlines around the panel, lightest in the middle, then a picture of each kind of piece.
void Game::drawSidePanel() {
    for (int s = 2; s >= -2; --s)
        m.screen.box(panelLeft - s, panelTop - s, panelRight + s, panelBottom + s,
                     25 - std::abs(3 * s));
    static constexpr struct {
        const char* name;
        int x, y;
    } kPictures[] = {{"pawn", 20, 80},  {"knight", 55, 80}, {"bishop", 20, 115},
                     {"rook", 55, 115}, {"queen", 20, 150}, {"king", 55, 150}};
    // As the original: through pictureName and loadPicture, which are left holding "king".
    for (const auto& p : kPictures) {
        pictureName = p.name;
        loadPicture();
        putPicture(pictureName, pictureBuffer, p.x, p.y);
    }
}

}  // namespace gx
