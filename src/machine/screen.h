// A stand-in for the VGA's 320x200 mode with 256 colours: one byte a pixel, a palette of 6-bit
// red, green and blue, and a 40x25 text grid of 8x8 cells drawn over the pixels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace gx {

struct Rgb6 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb6&) const = default;
};

// 6-bit intensity to 8 bits: 0 stays 0, 63 becomes 255, evenly in between.
constexpr uint8_t to8bit(uint8_t v6) {
    return static_cast<uint8_t>((v6 * 255 + 31) / 63);
}

// The standard default palette of mode 0x13.
extern const std::array<Rgb6, 256> kDefaultPalette;

class Screen {
  public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static constexpr int kRows = 25;
    static constexpr int kCols = 40;
    using Pixels = std::array<uint8_t, kWidth * kHeight>;

    // Switches to the graphics mode: every pixel 0, text at row 1, column 1, default palette.
    void setMode();
    bool graphicsOn() const { return graphics_; }
    // Power-on: the text mode, every pixel 0, the default palette, text at row 1, column 1 in
    // colour 15. The change count goes on counting, so a host sees a new frame.
    void powerOn();

    void clear();
    void resetPalette();
    // colour = red + 256 * green + 65536 * blue, each 0..63.
    void setPaletteEntry(int index, int32_t colour);
    void textColour(int index) { textColour_ = static_cast<uint8_t>(index); }
    // Row 1..25 and column 1..40; an omitted value keeps its current one. Values outside the
    // grid are refused with the illegal-function-call error.
    void locate(std::optional<int> row, std::optional<int> col);
    // Prints UTF-8 text, one cell per character; the line end moves to column 1 of the next row.
    void print(std::string_view utf8, bool lineEnd);

    // Writes an image record of the rectangle (corners included, in either order) into buf.
    // Returns the record's size in bytes. A rectangle off the screen or a buffer too small for
    // the record is an illegal function call.
    size_t getImage(int x1, int y1, int x2, int y2, std::span<uint8_t> buf) const;
    // Puts an image record with its top-left pixel at (x, y), every byte replacing its pixel.
    // A record reaching past the screen's edge, or needing more bytes than `record` holds, is an
    // illegal function call.
    void putImage(int x, int y, std::span<const uint8_t> record);
    uint8_t point(int x, int y) const;
    void box(int x1, int y1, int x2, int y2, int colour);

    const Pixels& pixels() const { return *pixels_; }
    const std::array<Rgb6, 256>& palette() const { return palette_; }
    int textRow() const { return row_; }
    int textCol() const { return col_; }
    // Counts every change to the pixels or the palette, so a host can tell whether a frame is new.
    uint64_t changeCount() const { return changes_; }

    // Everything the program can read or draw over: the pixels, the palette, the mode, the text
    // position and colour.
    struct State {
        std::vector<uint8_t> pixels;  // kWidth * kHeight
        std::array<Rgb6, 256> palette{};
        bool graphics = false;
        int row = 1, col = 1;
        uint8_t textColour = 15;
    };
    State save() const;
    // Back to a state save() gave. The change count goes on counting, so a host sees a new frame.
    void restore(const State& s);

  private:
    void drawGlyph(char32_t c);
    void setPixel(int x, int y, uint8_t v) { (*pixels_)[y * kWidth + x] = v; }

    // On the heap: 64,000 bytes would take most of a small stack (the program runs with 64 KiB).
    std::unique_ptr<Pixels> pixels_ = std::make_unique<Pixels>();
    std::array<Rgb6, 256> palette_ = kDefaultPalette;
    bool graphics_ = false;
    int row_ = 1, col_ = 1;
    uint8_t textColour_ = 15;
    uint64_t changes_ = 0;
};

}  // namespace gx
