#include "game_palette.h"

namespace gx::pic {

std::array<Rgb6, 256> gamePalette() {
    std::array<Rgb6, 256> p = kDefaultPalette;
    for (int i = 66; i <= 81; ++i) p[i] = Rgb6{static_cast<uint8_t>(3 * i - 188), 0, 0};
    for (int i = 100; i <= 150; ++i) {
        const auto v = static_cast<uint8_t>(i - 100);
        p[i] = Rgb6{v, v, v};
    }
    return p;
}

}  // namespace gx::pic
