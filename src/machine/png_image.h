// PNG files of 8-bit RGB pictures: the screenshots and the picture tool's input and output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/screen.h"

namespace gx {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows from the top
};

// The screen as the monitor shows it: each index through the palette, 6 bits made 8.
RgbImage renderScreen(const Screen& screen);
// Palette indices through a palette, w x h.
RgbImage renderIndexed(const uint8_t* indices, int w, int h, const std::array<Rgb6, 256>& palette);

// Both return false (or nothing) and set *error on failure.
bool writePng(const std::string& path, const RgbImage& image, std::string* error);
std::optional<RgbImage> readPng(const std::string& path, std::string* error);

}  // namespace gx
