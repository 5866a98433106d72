/*
 * Saves the current screen as a PNG in the working directory, under a name made from the local
 * time. The name search creates the file it settles on, so the picture is then written over an
 * empty file that already exists, and a failed write has to remove it again.
 */
#include "host/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gx {

// Returns the first candidate `taken` turns down: with the plain stamp and -2 gone, the name ends
// in -3.png.
std::string screenshotName(const std::tm& when,
                           const std::function<bool(const std::string&)>& taken) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "gambolix-%Y-%m-%d-%H%M%S", &when);
    std::string name = std::string(stamp) + ".png";
    for (int n = 2; taken(name); ++n) name = std::string(stamp) + "-" + std::to_string(n) + ".png";
    return name;
}

RgbImage scaleImage(const RgbImage& image, int n) {
    if (n <= 1) return image;
    RgbImage out;
    out.width = image.width * n;
    out.height = image.height * n;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* in = image.rgb.data() + static_cast<size_t>(y / n) * image.width * 3;
        uint8_t* row = out.rgb.data() + static_cast<size_t>(y) * out.width * 3;
        // At n = 3, output columns 0 to 2 all copy source pixel 0.
        for (int x = 0; x < out.width; ++x) std::memcpy(row + 3 * x, in + 3 * (x / n), 3);
    }
    return out;
}

std::string saveScreenshot(const Screen& screen, int n, std::string* error) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A name is claimed by creating its file, so that two shots in one second never share one.
    const std::string name = screenshotName(local, [&](const std::string& candidate) {
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        // Only an existing file moves the search on; a lasting failure such as an unwritable
        // directory would otherwise loop forever.
        if (fd < 0) return errno == EEXIST;
        ::close(fd);
        return false;
    });
    if (!writePng(name, scaleImage(renderScreen(screen), n), error)) {
        std::remove(name.c_str());
        return {};
    }
    return name;
}

}  // namespace gx
