// The board codes: which side a code belongs to.
#include "game/shell/game.h"

namespace gx {

int sideOf(int code) {
    if (code <= 1) return 0;  // the empty squares, dark and light
    return code % 2 == 0 ? 2 : 1;
}

}  // namespace gx
