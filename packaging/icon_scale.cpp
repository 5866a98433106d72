// gambolix-icon: turns one of our pictures into a desktop icon. The picture is scaled by the
// largest whole factor that fits the icon, every pixel a sharp block as on the VGA screen, and
// centred on a transparent square.
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "machine/png_image.h"

namespace {

constexpr int kMaxSize = 1024;

struct RgbaImage {
    int size = 0;
    std::vector<uint8_t> rgba;  // size x size, 4 bytes a pixel, rows from the top
};

// Nothing when the picture does not fit the icon.
std::optional<RgbaImage> makeIcon(const gx::RgbImage& in, int size) {
    const int factor = std::min(size / in.width, size / in.height);
    if (factor < 1) return std::nullopt;
    const gx::RgbImage scaled = gx::scaleImage(in, factor);
    RgbaImage out;
    out.size = size;
    out.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    const int left = (size - scaled.width) / 2;
    const int top = (size - scaled.height) / 2;
    for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x) {
            const uint8_t* src = &scaled.rgb[(static_cast<size_t>(y) * scaled.width + x) * 3];
            uint8_t* dst = &out.rgba[(static_cast<size_t>(top + y) * size + left + x) * 4];
            std::copy(src, src + 3, dst);
            dst[3] = 255;
        }
    return out;
}

bool writeRgbaPng(const std::string& path, const RgbaImage& image, std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.size);
    png.height = static_cast<png_uint_32>(image.size);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        *error = path + ": " + png.message;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int size = 0;
    const std::string sizeArg = argc == 4 ? argv[2] : "";
    const auto [end, ec] = std::from_chars(sizeArg.data(), sizeArg.data() + sizeArg.size(), size);
    if (argc != 4 || ec != std::errc() || end != sizeArg.data() + sizeArg.size() || size < 1 ||
        size > kMaxSize) {
        std::cerr << "usage: gambolix-icon IN.png SIZE OUT.png   (SIZE 1 to " << kMaxSize << ")\n";
        return 2;
    }
    std::string error;
    const auto picture = gx::readPng(argv[1], &error);
    if (!picture) {
        std::cerr << "gambolix-icon: " << error << '\n';
        return 1;
    }
    const auto icon = makeIcon(*picture, size);
    if (!icon) {
        std::cerr << "gambolix-icon: " << argv[1] << " is " << picture->width << "x"
                  << picture->height << ", larger than a " << size << "x" << size << " icon\n";
        return 1;
    }
    if (!writeRgbaPng(argv[3], *icon, &error)) {
        std::cerr << "gambolix-icon: " << error << '\n';
        return 1;
    }
    return 0;
}
