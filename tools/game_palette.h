// The palette the game sets at start-up, for the tools that show or make its pictures.
#pragma once

#include <array>

#include "machine/screen.h"

namespace gx::pic {

// The default palette with the red ramp 66..81 and the grey ramp 100..150 over it.
std::array<Rgb6, 256> gamePalette();

}  // namespace gx::pic
