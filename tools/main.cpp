// gambolix-pic: makes, shows and checks the game's picture files and data set.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "data_set.h"
#include "game_palette.h"
#include "machine/errors.h"
#include "picture_io.h"
#include "preview.h"

namespace fs = std::filesystem;
using namespace gx::pic;

namespace {

constexpr const char* kHelp = R"(usage: gambolix-pic COMMAND ...

  topng NAME OUT.png      the picture NAME (NAME.tpc and NAME.PIC) as a PNG in the game's palette
  frompng [--force] IN.png NAME
                          writes NAME.tpc and NAME.PIC from a PNG, each colour taking the
                          nearest entry of the game's palette (black becomes 100, never 0 or
                          16, which would stop the board's slide-in). It refuses, with the
                          reason, what the game would refuse or show wrongly: a board picture
                          (bsq, wsq, knight10, ...) not 20x20, a panel picture (pawn, ...,
                          king) that does not fit the screen at its place, any other picture
                          over 320x200; --force writes these anyway, with a warning. A picture
                          over the 64 KiB picture buffer is never written.
  check [DIR]             checks the data set in DIR (default: the current directory):
                          chessdat.dat and the 32 picture pairs; prints one problem a line,
                          or one line saying what it checked when there is none
  build ASSETDIR OUTDIR   makes the data set from the art sources, then checks it
  preview OUT.png [SCALE] the start screen the data set in the current directory gives, as a
                          PNG, each pixel SCALE times (default 1)

Exit status: 0 done, 1 a problem or a failure, 2 a usage error.
)";

struct UsageError {
    std::string message;
};

// The files of `folder`, the current directory when it is empty.
gx::Files filesIn(const fs::path& folder) {
    if (folder.empty()) return gx::Files();
    try {
        return gx::Files(folder.string());
    } catch (const std::system_error& e) {
        throw ToolError(folder.string() + ": " + e.code().message());
    }
}

void writePngOrThrow(const fs::path& path, const gx::RgbImage& image) {
    std::string error;
    if (!gx::writePng(path.string(), image, &error)) throw ToolError(error);
}

// `name` may hold a folder: the picture's files are read from it by their bare name.
int toPng(const std::string& name, const std::string& out) {
    const fs::path path(name);
    const std::string bare = path.filename().string();
    const Picture p = pictureOf(bare, readPicture(filesIn(path.parent_path()), bare));
    writePngOrThrow(out, gx::renderIndexed(p.pixels.data(), p.width, p.height, gamePalette()));
    return 0;
}

// The largest picture the files can hold: the record's 16-bit width in bits and the 16-bit data
// length of the image file (a byte less than the 64 KiB buffer).
constexpr int kMaxRecordWidth = 0xFFFF / 8;
constexpr size_t kMaxRecordBytes = 0xFFFF;

int fromPng(const std::string& in, const std::string& name, bool force) {
    std::string error;
    const auto image = gx::readPng(in, &error);
    if (!image) throw ToolError(error);
    const std::string size = std::to_string(image->width) + "x" + std::to_string(image->height);
    if (image->width > kMaxRecordWidth)
        throw ToolError(in + ": the " + size + " picture is wider than the " +
                        std::to_string(kMaxRecordWidth) +
                        " pixels a picture file can hold (not even with --force)");
    if (recordBytes(image->width, image->height) > kMaxRecordBytes)
        throw ToolError(in + ": the " + size + " picture needs " +
                        std::to_string(recordBytes(image->width, image->height)) +
                        " bytes, more than the " + std::to_string(kMaxRecordBytes) +
                        " a picture file and its 64 KiB buffer can hold (not even with --force)");
    const Picture picture = fromRgb(*image, gamePalette());
    const std::string bare = fs::path(name).filename().string();
    const auto reasons =
        pictureProblems(useOf(bare), picture.width, picture.height, picture.pixels.data());
    for (const std::string& reason : reasons) {
        if (force)
            std::cerr << "gambolix-pic: warning: " << in << ": " << reason << " (" << bare
                      << " written anyway, --force)\n";
        else
            std::cerr << "gambolix-pic: " << in << ": " << reason << " (" << bare
                      << " not written; --force writes it anyway)\n";
    }
    if (!reasons.empty() && !force) return 1;
    writePicture(name, picture);
    return 0;
}

int check(const std::string& dir) {
    const auto problems = checkDataSet(filesIn(dir));
    for (const std::string& p : problems) std::cout << p << '\n';
    if (!problems.empty()) return 1;
    std::error_code ec;
    fs::path shown = fs::canonical(dir, ec);
    if (ec) shown = fs::absolute(dir);
    std::cout << shown.string() << ": chessdat.dat and the 32 picture pairs checked, no problems\n";
    return 0;
}

int build(const std::string& assets, const std::string& out) {
    buildDataSet(assets, out);
    return check(out);
}

int preview(const std::string& out, const std::string& scaleText) {
    const int scale = std::atoi(scaleText.c_str());
    if (scale < 1 || scale > 16 || scaleText.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError{"SCALE is a whole number from 1 to 16"};
    writePngOrThrow(out, gx::scaleImage(renderStartScreen(gx::Files()), scale));
    return 0;
}

int run(const std::vector<std::string>& a) {
    if (a.empty()) throw UsageError{"a command is needed"};
    const std::string& cmd = a[0];
    const size_t n = a.size() - 1;
    auto need = [&](size_t lo, size_t hi, const char* form) {
        if (n < lo || n > hi) throw UsageError{std::string("usage: gambolix-pic ") + form};
    };
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::cout << kHelp;
        return 0;
    }
    if (cmd == "topng") {
        need(2, 2, "topng NAME OUT.png");
        return toPng(a[1], a[2]);
    }
    if (cmd == "frompng") {
        std::vector<std::string> rest;
        for (size_t i = 1; i <= n; ++i)
            if (a[i] != "--force") rest.push_back(a[i]);
        const bool force = rest.size() < n;
        if (rest.size() != 2) throw UsageError{"usage: gambolix-pic frompng [--force] IN.png NAME"};
        return fromPng(rest[0], rest[1], force);
    }
    if (cmd == "check") {
        need(0, 1, "check [DIR]");
        return check(n ? a[1] : ".");
    }
    if (cmd == "build") {
        need(2, 2, "build ASSETDIR OUTDIR");
        return build(a[1], a[2]);
    }
    if (cmd == "preview") {
        need(1, 2, "preview OUT.png [SCALE]");
        return preview(a[1], n > 1 ? a[2] : "1");
    }
    throw UsageError{"unknown command \"" + cmd + "\""};
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "gambolix-pic: " << e.message << " (see gambolix-pic --help)\n";
        return 2;
    } catch (const gx::FatalError& e) {
        std::cerr << "gambolix-pic: " << describe(e) << '\n';
    } catch (const ToolError& e) {
        std::cerr << "gambolix-pic: " << e.what() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "gambolix-pic: " << e.what() << '\n';
    }
    return 1;
}
