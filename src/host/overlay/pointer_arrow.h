// The mouse driver's pointer as the window draws it over the picture: an arrow of our own
// drawing, white with a black edge, its hot spot at the tip. It is drawn in picture pixels, so it
// scales with the picture, and only into the frame being presented, never into the screen.
#pragma once

#include <cstdint>
#include <span>

namespace gx {

inline constexpr int kArrowWidth = 8;
inline constexpr int kArrowHeight = 13;

// Draws the arrow with its tip at picture pixel (x, y) into a 320x200 frame, row by row,
// clipped at the frame's edges; `black` and `white` are those colours in the frame's pixel
// format (by default 0xAARRGGBB).
void drawPointerArrow(std::span<uint32_t> frame, int x, int y, uint32_t black = 0xFF000000,
                      uint32_t white = 0xFFFFFFFF);

}  // namespace gx
