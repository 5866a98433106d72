#include "machine/png_image.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

TEST(ScaleImage, MakesEachPixelASquare) {
    // Four pixels of their own colours, so that a row or a column taken from the wrong place
    // shows.
    const RgbImage image{2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    const RgbImage big = scaleImage(image, 3);
    ASSERT_EQ(big.width, 6);
    ASSERT_EQ(big.height, 6);
    ASSERT_EQ(big.rgb.size(), 6u * 6 * 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(big.rgb[(y * 6 + x) * 3 + k], image.rgb[((y / 3) * 2 + x / 3) * 3 + k])
                    << x << "," << y;
    EXPECT_EQ(scaleImage(image, 1).rgb, image.rgb);
}

}  // namespace
}  // namespace gx
