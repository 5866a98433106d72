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

std::string Game::positionText() const {
    // Codes 0 to 13: the two empty shades, then pawn, knight, bishop, rook, king and queen of
    // side 2 and side 1 in turn.
    static const char kLetters[] = "..pPnNbBrRkKqQ";
    std::string text;
    for (int r = 0; r < 8; ++r) {
        if (r > 0) text += '/';
        for (int c = 0; c < 8; ++c) {
            const int code = board[c][r];
            text += code >= 0 && code <= 13 ? kLetters[code] : '?';
        }
    }
    return text;
}

}  // namespace gx
