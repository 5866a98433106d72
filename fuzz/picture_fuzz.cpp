// Fuzzes one picture pair: the input is split into a bounds file and an image file, both are
// written under the name of a picture, loaded by the game's loader and put on the screen at the
// places the game puts pictures (a board square, a side-panel place, the screen's corners).
// A fatal error with one of the loader's or the put's texts is an outcome the game allows;
// anything the sanitizers see, or any other exception, is a fault.
//
// Input layout: byte 0 is the length k of the bounds file's text, bytes 1 to k are that text and
// the rest is the image file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/scratch_dir.h"
#include "game/display/picture_file.h"
#include "machine/errors.h"
#include "machine/screen.h"

namespace {

gx::Screen* screen = nullptr;
gx::Files* files = nullptr;

bool isLoaderError(const gx::FatalError& e) {
    const bool bounds = e.file() == "fz.tpc" &&
                        (e.text() == gx::kInputPastEnd || e.text() == gx::kSubscriptOutOfRange);
    const bool image = e.file() == "fz.PIC" &&
                       (e.text() == gx::kBadFileMode || e.text() == gx::kSubscriptOutOfRange);
    return bounds || image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gx::fuzz::makeScratchDir();
    screen = new gx::Screen;
    screen->setMode();
    files = new gx::Files(gx::fuzz::scratchDir().path.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t k = std::min<size_t>(data[0], size - 1);
    gx::fuzz::writeFile("fz.tpc", data + 1, k);
    gx::fuzz::writeFile("fz.PIC", data + 1 + k, size - 1 - k);

    std::vector<uint8_t> buffer;
    try {
        gx::loadPictureFiles(*files, "fz", buffer, "loadPicture");
    } catch (const gx::FatalError& e) {
        if (!isLoaderError(e)) __builtin_trap();
        return 0;
    }
    if (buffer.empty() || buffer.size() > 4u * gx::kMaxPictureElements) __builtin_trap();

    static constexpr int kPlaces[][2] = {{0, 0},    {271, 160}, {131, 20},  {20, 80},
                                         {55, 150}, {80, 20},   {319, 199}, {300, 0}};
    for (const auto& p : kPlaces) {
        try {
            screen->putImage(p[0], p[1], buffer);
        } catch (const gx::FatalError& e) {
            if (e.text() != gx::kIllegalFunctionCall) __builtin_trap();
        }
    }
    return 0;
}
