// The start screen a data set gives, drawn by the game itself.
#pragma once

#include "machine/files.h"
#include "machine/png_image.h"

namespace gx::pic {

// The idle polls the game is given before its screen is taken: as many as the headless runner
// lets pass before its start screenshot. The title line is drawn by the first pass of the event
// wait, a few polls in.
inline constexpr int kStartScreenPolls = 20;

// Runs the game's start-up and first new game on a PC reading the data set of `files`, until it
// has waited kStartScreenPolls polls for its first input, and gives its screen. The data file is
// checked first: its first problem is a ToolError. A fault the game finds in the data set is its
// FatalError.
RgbImage renderStartScreen(Files files);

}  // namespace gx::pic
