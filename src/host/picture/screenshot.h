// Screenshots: the program's 320x200 frame (never the pointer, the help or the window's marks)
// as a PNG, for the headless runner's --shot and shot lines, and for the window's F12, which
// names its file by the date and time it was taken and saves the picture as the window shows it
// (4:3 and scaled, each pixel as sharp as on the screen), or the bare frame when asked.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "host/picture/geometry.h"
#include "machine/png_image.h"
#include "machine/screen.h"

namespace gx {

// Writes the screen, palette applied, scaled `scale` times, to `path`. False with *error set.
bool writeScreenshot(const Screen& screen, const std::string& path, int scale, std::string* error);
// A script's shot line (and --shot): the screen as it stands, at scale 1. False, the reason said
// on standard error, when it could not be written.
bool writeShot(const Screen& screen, const std::string& path);

// "gambolix-YYYY-MM-DD-HHMMSS.png" for the local time `when`; while `taken` says a name is in
// use, "-2", "-3" and so on before the ".png".
std::string screenshotName(const std::tm& when,
                           const std::function<bool(const std::string&)>& taken);

// The screen as a window shows it in a picture of `size` pixels: each window pixel takes the
// screen pixel the window's nearest-neighbour scaling gives it, so the file is what was seen.
RgbImage shownPicture(const Screen& screen, Size size);

// Writes `image` into the current directory (the one the program was started in) under a new
// name made by screenshotName for now. Returns the file's path, or "" with *error set.
std::string saveScreenshot(const RgbImage& image, std::string* error);

}  // namespace gx
