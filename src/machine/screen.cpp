/*
 * Keeps the display in memory as one array of palette indices, with a palette, a text position and
 * a text colour beside it. Text, boxes and image records all end up as bytes in that array, so
 * printed characters are not kept as text. Whatever changes the pixels or the palette also raises
 * changes_, which a host compares to find a new frame. A refused argument throws before anything
 * is changed, so the screen stays as it was.
 */
#include "machine/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "machine/errors.h"
#include "machine/font.h"

namespace gx {
namespace {

// Does not return, so the checks that call it go straight on to the valid case.
void illegalCall(const char* routine) {
    throw FatalError(kIllegalFunctionCall, "", routine);
}

// For every glyph row, its eight pixels as bytes of 0xFF (set) or 0, leftmost first, held as
// one word so that a row is stored with a single write.
constexpr std::array<uint64_t, 256> kRowMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        std::array<uint8_t, 8> row{};
        for (int dx = 0; dx < 8; ++dx) row[dx] = (bits & (0x80 >> dx)) ? 0xFF : 0;
        // The cast keeps the bytes in memory order, so copying the word out puts the leftmost
        // pixel first whatever the machine's byte order. Bits 0x81 give 0xFF in the first and last
        // bytes and 0 between.
        masks[bits] = std::bit_cast<uint64_t>(row);
    }
    return masks;
}();

// Low byte first: 0x40, 0x01 reads as 320. The caller makes sure that both bytes are there.
uint16_t readLe16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

// Unlike powerOn(), this leaves the text colour alone. The clear() raises the change count for the
// new palette too.
void Screen::setMode() {
    graphics_ = true;
    palette_ = kDefaultPalette;
    clear();
}

void Screen::powerOn() {
    graphics_ = false;
    palette_ = kDefaultPalette;
    textColour_ = 15;
    clear();
}

void Screen::clear() {
    pixels_->fill(0);
    row_ = 1;
    col_ = 1;
    ++changes_;
}

void Screen::resetPalette() {
    palette_ = kDefaultPalette;
    ++changes_;
}

void Screen::setPaletteEntry(int index, int32_t colour) {
    if (index < 0 || index > 255 || colour < 0) illegalCall("palette");
    // Six bits are kept of each part, so 64 would wrap to 0. Colour 2623 is 63 + 256 * 10: red 63,
    // green 10, blue 0.
    palette_[index] =
        Rgb6{static_cast<uint8_t>(colour & 63), static_cast<uint8_t>((colour >> 8) & 63),
             static_cast<uint8_t>((colour >> 16) & 63)};
    ++changes_;
}

void Screen::locate(std::optional<int> row, std::optional<int> col) {
    if (row && (*row < 1 || *row > kRows)) illegalCall("locate");
    if (col && (*col < 1 || *col > kCols)) illegalCall("locate");
    if (row) row_ = *row;
    if (col) col_ = *col;
}

void Screen::print(std::string_view utf8, bool lineEnd) {
    size_t pos = 0;
    while (pos < utf8.size()) drawGlyph(nextCodePoint(utf8, pos));
    if (lineEnd) {
        col_ = 1;
        // Nothing scrolls: after row 25 the text stays on row 25 and prints over it.
        row_ = std::min(row_ + 1, kRows);
    }
}

void Screen::drawGlyph(char32_t c) {
    const Glyph& g = glyphFor(c);
    // The position is kept within the grid, so the cell always fits: row 25, column 40 starts at
    // pixel (312, 192) and ends at (319, 199).
    const int x0 = 8 * (col_ - 1), y0 = 8 * (row_ - 1);
    // Each glyph row becomes eight bytes at once: its mask picks the text colour or 0.
    const uint64_t colour = 0x0101010101010101ULL * textColour_;
    for (int dy = 0; dy < 8; ++dy) {
        // Unset pixels are stored as 0, so a character wipes whatever lay under its cell.
        const uint64_t row = kRowMasks[g[dy]] & colour;
        std::memcpy(&(*pixels_)[(y0 + dy) * kWidth + x0], &row, 8);
    }
    ++changes_;
    // Past the last column the text goes on at the start of the next row.
    if (++col_ > kCols) {
        col_ = 1;
        row_ = std::min(row_ + 1, kRows);
    }
}

// The record is a four-byte header, the width in bits and then the height, followed by the rows at
// one byte a pixel. Columns 10 to 17 are 8 pixels, stored as 64. The whole screen gives a width of
// 2560 and a size of 64,004 bytes.
size_t Screen::getImage(int x1, int y1, int x2, int y2, std::span<uint8_t> buf) const {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 < 0 || y1 < 0 || x2 >= kWidth || y2 >= kHeight) illegalCall("image get");
    const size_t w = static_cast<size_t>(x2 - x1 + 1), h = static_cast<size_t>(y2 - y1 + 1);
    const size_t size = 4 + w * h;
    if (buf.size() < size) illegalCall("image get");
    const uint16_t bits = static_cast<uint16_t>(w * 8);
    buf[0] = static_cast<uint8_t>(bits & 0xFF);
    buf[1] = static_cast<uint8_t>(bits >> 8);
    buf[2] = static_cast<uint8_t>(h & 0xFF);
    buf[3] = static_cast<uint8_t>(h >> 8);
    for (size_t r = 0; r < h; ++r)
        std::memmove(&buf[4 + r * w], &(*pixels_)[(y1 + r) * kWidth + x1], w);
    return size;
}

void Screen::putImage(int x, int y, std::span<const uint8_t> record) {
    if (record.size() < 4) illegalCall("image put");
    // The width is stored in bits, eight to a pixel.
    const int w = (readLe16(record, 0) + 7) / 8;
    const int h = readLe16(record, 2);
    if (w == 0 || h == 0) illegalCall("image put");
    if (x < 0 || y < 0 || x + w > kWidth || y + h > kHeight) illegalCall("image put");
    // The size is known to be at least 4 here, so the subtraction cannot wrap.
    if (record.size() - 4 < static_cast<size_t>(w) * h) illegalCall("image put");
    for (int r = 0; r < h; ++r)
        std::memmove(&(*pixels_)[(y + r) * kWidth + x], &record[4 + static_cast<size_t>(r) * w], w);
    ++changes_;
}

Screen::State Screen::save() const {
    return {std::vector<uint8_t>(pixels_->begin(), pixels_->end()),
            palette_,
            graphics_,
            row_,
            col_,
            textColour_};
}

void Screen::restore(const State& s) {
    // Copies as many bytes as the state holds, which must not exceed kWidth * kHeight; save()
    // gives exactly that many.
    std::copy(s.pixels.begin(), s.pixels.end(), pixels_->begin());
    palette_ = s.palette;
    graphics_ = s.graphics;
    row_ = s.row;
    col_ = s.col;
    textColour_ = s.textColour;
    ++changes_;
}

uint8_t Screen::point(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) illegalCall("point");
    return (*pixels_)[y * kWidth + x];
}

void Screen::box(int x1, int y1, int x2, int y2, int colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const auto c = static_cast<uint8_t>(colour);
    // Parts of the outline off the screen are clipped, as the adapter would.
    auto plot = [&](int px, int py) {
        if (px >= 0 && py >= 0 && px < kWidth && py < kHeight) setPixel(px, py, c);
    };
    // A box from (-5, 10) to (5, 20) shows columns 0 to 5 of its top and bottom and its right
    // side, while its left side falls away. Corners are plotted twice with the same colour.
    for (int px = x1; px <= x2; ++px) {
        plot(px, y1);
        plot(px, y2);
    }
    for (int py = y1; py <= y2; ++py) {
        plot(x1, py);
        plot(x2, py);
    }
    ++changes_;
}

}  // namespace gx
