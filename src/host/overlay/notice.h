// A notice over the presented frame for a moment: something the player must know about that is
// not the game's (the journal stopped being written). Drawn in the machine's font in a band
// across the picture's middle, into the frame being presented only, never into the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/overlay/help_overlay.h"

namespace gx {

// The text broken into lines of at most `columns` characters, at blanks where it can be.
std::vector<std::string> noticeLines(const std::string& text, int columns = 38);

// Draws the lines over a 320x200 frame, centred, on the help's paper.
void drawNotice(std::span<uint32_t> frame, const std::vector<std::string>& lines,
                const HelpColours& colours = {});

}  // namespace gx
