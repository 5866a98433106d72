// Reading the screen back: text cells to characters, squares to the pictures they show.
#pragma once

#include <string>

#include "machine/screen.h"
#include "support/expectations.h"

namespace gx::test {

// The characters shown in n cells from (row, col): a cell matches a glyph of the tests' own table
// whose set pixels are in `colour` and all others 0; anything else reads as '?'.
inline std::string readText(const Screen& s, int row, int col, int n, uint8_t colour) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        char found = '?';
        for (const ExpectedGlyph& g : kExpectedGlyphs) {
            if (g.c >= 0x80) continue;  // the text read back is ASCII
            bool same = true;
            for (int dy = 0; dy < 8 && same; ++dy)
                for (int dx = 0; dx < 8 && same; ++dx) {
                    const uint8_t want = (g.rows[dy] & (0x80 >> dx)) ? colour : 0;
                    same = s.point(8 * (col - 1 + i) + dx, 8 * (row - 1) + dy) == want;
                }
            if (same) {
                found = static_cast<char>(g.c);
                break;
            }
        }
        out.push_back(found);
    }
    return out;
}

// Whether the 20x20 square at (x, y) is filled with one colour; gives that colour, or -1.
inline int solidColourAt(const Screen& s, int x, int y, int size = 20) {
    const int c = s.point(x, y);
    for (int dy = 0; dy < size; ++dy)
        for (int dx = 0; dx < size; ++dx)
            if (s.point(x + dx, y + dy) != c) return -1;
    return c;
}

}  // namespace gx::test
