// Screenshots: the program's 320x200 frame (never the pointer or the help) as a PNG, for the
// headless runner's --shot and shot lines, and for the window's F12, which names its file by the
// date and time it was taken.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "machine/screen.h"

namespace gx {

// Writes the screen, palette applied, scaled `scale` times, to `path`. False with *error set.
bool writeScreenshot(const Screen& screen, const std::string& path, int scale, std::string* error);

// "gambolix-YYYY-MM-DD-HHMMSS.png" for the local time `when`; while `taken` says a name is in
// use, "-2", "-3" and so on before the ".png".
std::string screenshotName(const std::tm& when,
                           const std::function<bool(const std::string&)>& taken);

// Writes the screen, scaled n times, into the current directory (the one the program was started
// in) under a new name made by screenshotName for now. Returns the file's path, or "" with *error
// set.
std::string saveScreenshot(const Screen& screen, int n, std::string* error);

}  // namespace gx
