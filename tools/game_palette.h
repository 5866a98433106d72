// The palette the game sets at start-up, for the tools that show or make its pictures.
#pragma once

#include <array>

#include "machine/screen.h"

namespace gx::pic {

// The palette the game's own set-up leaves on a screen.
std::array<Rgb6, 256> gamePalette();

}  // namespace gx::pic
