/*
 * Runs the game's own palette set-up on a machine made for the call and returns the resulting
 * colours.
 */
#include "game_palette.h"

#include <sstream>

#include "game/shell/game.h"
#include "machine/pc.h"

namespace gx::pic {

std::array<Rgb6, 256> gamePalette() {
    std::ostringstream console;
    Pc pc(Files(), {.console = &console});
    pc.screen.setMode();
    Game game(pc.machine());
    game.setUpPalette();
    return pc.screen.palette();
}

}  // namespace gx::pic
