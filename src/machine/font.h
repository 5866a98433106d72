// Our own 8x8 glyph set: printable ASCII and the German letters the error texts need.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gx {

// One glyph: eight rows from the top; in each row bit 7 is the leftmost pixel.
using Glyph = std::array<uint8_t, 8>;

// The glyph for a character; characters without a glyph of their own get a box.
const Glyph& glyphFor(char32_t c);

// Decodes the next character of UTF-8 text at pos and moves pos past it. Malformed bytes are
// taken one at a time as U+FFFD.
char32_t nextCodePoint(std::string_view text, size_t& pos);

}  // namespace gx
