// The picture files: a bounds file NAME.tpc of five numbers that sizes the picture buffer, and an
// image file NAME.PIC of a 7-byte header and L bytes of data (one image record).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/files.h"

namespace gx {

inline constexpr int kMaxPictureElements = 16384;  // 4-byte elements: 64 KiB at most

// The buffer's element count from the bounds file NAME.tpc.
int pictureElementCount(const Files& files, const std::string& name, const char* routine);

// Loads the picture NAME into `buffer`, made anew with 4 * n bytes, the data at its start.
// Every failure ends the program with its fatal error, naming the file.
void loadPictureFiles(const Files& files, const std::string& name, std::vector<uint8_t>& buffer,
                      const char* routine);

}  // namespace gx
