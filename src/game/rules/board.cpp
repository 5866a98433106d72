// The board codes: which side a code belongs to; the position's fingerprint.
#include "game/shell/game.h"

namespace gx {

int sideOf(int code) {
    if (code <= 1) return 0;  // the empty squares, dark and light
    return code % 2 == 0 ? 2 : 1;
}

uint64_t Game::positionDigest() const {
    // FNV-1a over the squares, column by column.
    uint64_t h = 1469598103934665603ULL;
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r) h = (h ^ static_cast<uint64_t>(board[c][r])) * 1099511628211ULL;
    return h;
}

}  // namespace gx
