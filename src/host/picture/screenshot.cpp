/*
 * Renders the program's screen and writes it as a PNG: a script's shot goes to the path it names,
 * and a window's picture is first resampled to the window's size, then saved under a fresh name.
 * Failures come back through *error, and writeShot alone prints them.
 */
#include "host/picture/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "machine/png_image.h"

namespace gx {

bool writeScreenshot(const Screen& screen, const std::string& path, int scale, std::string* error) {
    return writePng(path, scaleImage(renderScreen(screen), scale), error);
}

std::string screenshotName(const std::tm& when,
                           const std::function<bool(const std::string&)>& taken) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "gambolix-%Y-%m-%d-%H%M%S", &when);
    std::string name = std::string(stamp) + ".png";
    // The names tried end in "-120000.png", "-120000-2.png", "-120000-3.png". The name returned is
    // the last one `taken` was asked about, so a `taken` that claims a name has claimed this one.
    for (int n = 2; taken(name); ++n) name = std::string(stamp) + "-" + std::to_string(n) + ".png";
    return name;
}

RgbImage shownPicture(const Screen& screen, Size size) {
    const RgbImage frame = renderScreen(screen);
    if (size.w <= 0 || size.h <= 0) return frame;
    const std::vector<int> columns = sampleMap(size.w, Screen::kWidth);
    const std::vector<int> rows = sampleMap(size.h, Screen::kHeight);
    RgbImage out{size.w, size.h, std::vector<uint8_t>(static_cast<size_t>(size.w) * size.h * 3)};
    for (int y = 0; y < size.h; ++y) {
        const uint8_t* in = frame.rgb.data() + static_cast<size_t>(rows[y]) * Screen::kWidth * 3;
        uint8_t* row = out.rgb.data() + static_cast<size_t>(y) * size.w * 3;
        for (int x = 0; x < size.w; ++x) std::memcpy(row + 3 * x, in + 3 * columns[x], 3);
    }
    return out;
}

std::string saveScreenshot(const RgbImage& image, std::string* error) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A name is claimed by creating its file, so that two shots in one second never share one.
    const std::string name = screenshotName(local, [&](const std::string& candidate) {
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        // Only EEXIST means taken. Another failure, such as a folder without write permission,
        // would meet each name alike and the search would not end, so it is left for writePng to
        // meet.
        if (fd < 0) return errno == EEXIST;
        ::close(fd);
        return false;
    });
    if (!writePng(name, image, error)) {
        // The claimed file would otherwise stay behind empty or half written.
        std::remove(name.c_str());
        return {};
    }
    return name;
}

bool writeShot(const Screen& screen, const std::string& path) {
    std::string error;
    if (writeScreenshot(screen, path, 1, &error)) return true;
    std::cerr << "gambolix: " << error << '\n';
    return false;
}

}  // namespace gx
