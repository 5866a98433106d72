// The bytes of picture pairs, made by hand rather than by the tool that writes the data set: a
// bounds file (NAME.tpc, five numbers whose product gives the buffer's 4-byte elements) and an
// image file (NAME.PIC: the type byte 0xFD, the segment and offset it was saved from, the data's
// length, then the image record: its width in bits, its height and one byte a pixel).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace gx::test {

using Bytes = std::vector<uint8_t>;

inline void putLe16(Bytes& b, size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
inline unsigned le16(const Bytes& b, size_t at) {
    return static_cast<unsigned>(b.at(at) | b.at(at + 1) << 8);
}

// An image record as its header says it, whatever that means: widthBits and height as stored,
// then `pixels` bytes of `colour`.
inline Bytes record(unsigned widthBits, unsigned height, size_t pixels, uint8_t colour = 7) {
    Bytes r(4 + pixels, colour);
    putLe16(r, 0, widthBits);
    putLe16(r, 2, height);
    return r;
}
// The record of a w x h picture filled with `colour`.
inline Bytes recordOf(int w, int h, uint8_t colour = 7) {
    return record(static_cast<unsigned>(8 * w), static_cast<unsigned>(h),
                  static_cast<size_t>(w) * h, colour);
}
// The record of a w x h picture whose pixel (x, y) is pixel(x, y).
inline Bytes recordOf(int w, int h, const std::function<uint8_t(int x, int y)>& pixel) {
    Bytes r = recordOf(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r[4 + static_cast<size_t>(y) * w + x] = pixel(x, y);
    return r;
}

// An image file whose header gives `length` and that holds `data` after it.
inline Bytes imageFile(const Bytes& data, unsigned length) {
    Bytes f(7 + data.size(), 0);
    f[0] = 0xFD;
    putLe16(f, 1, 0xA000);  // the segment of the screen memory; the offset stays 0
    putLe16(f, 5, length);
    std::copy(data.begin(), data.end(), f.begin() + 7);
    return f;
}
inline Bytes imageFile(const Bytes& data) {
    return imageFile(data, static_cast<unsigned>(data.size()));
}

// A bounds file giving `elements` elements of 4 bytes.
inline std::string boundsText(int elements) {
    return "0,0," + std::to_string(elements) + ",0,1\r\n";
}

// The picture pair `name` in `dir` holding `rec`, with a buffer just large enough for it.
inline void writePicture(const std::filesystem::path& dir, const std::string& name,
                         const Bytes& rec) {
    spit(dir / (name + ".tpc"), boundsText(static_cast<int>((rec.size() + 3) / 4)));
    spit(dir / (name + ".PIC"), imageFile(rec));
}
// A w x h picture filled with `colour`.
inline void writePicture(const TempDir& dir, const std::string& name, int w, int h,
                         uint8_t colour) {
    writePicture(dir.path(), name, recordOf(w, h, colour));
}

// The picture an image file holds, read from its bytes as they stand.
struct StoredPicture {
    int width = 0, height = 0;
    Bytes pixels;  // rows from the top
    uint8_t at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
};
inline StoredPicture readImageFile(const std::filesystem::path& file) {
    const std::string text = slurp(file);
    const Bytes b(text.begin(), text.end());
    StoredPicture p;
    p.width = static_cast<int>((le16(b, 7) + 7) / 8);
    p.height = static_cast<int>(le16(b, 9));
    const size_t pixels = static_cast<size_t>(p.width) * p.height;
    p.pixels.assign(b.begin() + 11,
                    b.begin() + 11 + static_cast<std::ptrdiff_t>(std::min(pixels, b.size() - 11)));
    return p;
}

}  // namespace gx::test
