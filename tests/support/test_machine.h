// A whole machine for tests: every device real, the clock virtual, the host replaced by a
// callback run at each poll, and a temporary folder for the files a test writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "game/shell/game.h"
#include "machine/errors.h"
#include "machine/pc.h"

namespace gx::test {

class CallbackPacer : public Pacer {
  public:
    std::function<void()> onPoll;
    int polls = 0;
    int animationFrames = 0;
    void poll() override {
        ++polls;
        if (onPoll) onPoll();
    }
    void animationFrame() override { ++animationFrames; }
};

// A fresh folder for the files a test writes, removed afterwards.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/gambolix-test-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The PC with a test's host attached; its files are read from `folder` (by default the current
// directory). The devices keep their short names.
struct TestMachine {
    std::ostringstream console;
    Pc pc;
    CallbackPacer pacer;
    Screen& screen = pc.screen;
    Keyboard& keyboard = pc.keyboard;
    MouseDriver& mouse = pc.mouse;
    Gateway& gateway = pc.gateway;
    FmPorts& fm = pc.fm;
    VirtualClock& clock = pc.virtualClock;
    Files& files = pc.files;
    Machine& machine = pc.machine();

    TestMachine() : pc(Files(), {.console = &console}) { pc.attach(pacer); }
    explicit TestMachine(const std::filesystem::path& folder)
        : pc(Files(folder.string()), {.console = &console}) {
        pc.attach(pacer);
    }
    explicit TestMachine(const TempDir& folder) : TestMachine(folder.path()) {}
};

// Bytes of a picture pair: a bounds file giving `elements` elements and an image file holding a
// w x h record filled with `colour`.
inline std::string boundsText(int elements) {
    return "0,0," + std::to_string(elements) + ",0,1\r\n";
}
inline std::vector<uint8_t> imageFile(int w, int h, uint8_t colour) {
    const size_t length = 4 + static_cast<size_t>(w) * h;
    std::vector<uint8_t> f(7 + length, colour);
    const uint8_t header[11] = {0xFD,
                                0x00,
                                0xA0,
                                0x00,
                                0x00,
                                static_cast<uint8_t>(length & 0xFF),
                                static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>((w * 8) & 0xFF),
                                static_cast<uint8_t>((w * 8) >> 8),
                                static_cast<uint8_t>(h & 0xFF),
                                static_cast<uint8_t>(h >> 8)};
    std::copy(header, header + 11, f.begin());
    return f;
}
inline void writePicture(const TempDir& dir, const std::string& name, int w, int h,
                         uint8_t colour) {
    dir.write(name + ".tpc", boundsText((w * h + 4 + 3) / 4));
    dir.write(name + ".PIC", imageFile(w, h, colour));
}

// The 26 board pictures (20x20, each its own colour from 120 up, so a square can be read back to
// its picture) and the six panel pictures (30x30, colours 200 up).
inline const std::vector<std::string>& boardPictureNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n{"bsq", "wsq"};
        for (const char* base : {"pawn2", "pawn1", "knight2", "knight1", "bishop2", "bishop1",
                                 "rook2", "rook1", "king2", "king1", "queen2", "queen1"})
            for (const char* shade : {"0", "1"}) n.push_back(std::string(base) + shade);
        return n;
    }();
    return names;
}
inline uint8_t boardPictureColour(const std::string& name) {
    const auto& n = boardPictureNames();
    return static_cast<uint8_t>(120 + (std::find(n.begin(), n.end(), name) - n.begin()));
}
inline const std::vector<std::string>& panelPictureNames() {
    static const std::vector<std::string> n{"pawn", "knight", "bishop", "rook", "queen", "king"};
    return n;
}
inline void writePictureSet(const TempDir& dir) {
    for (const auto& name : boardPictureNames())
        writePicture(dir, name, 20, 20, boardPictureColour(name));
    for (size_t i = 0; i < panelPictureNames().size(); ++i)
        writePicture(dir, panelPictureNames()[i], 30, 30, static_cast<uint8_t>(200 + i));
}

// The usual start position, [col][row], side 2 at the top; empty squares hold their shade,
// light where col + row is even.
inline int startShade(int c, int r) {
    return (c + r) % 2 == 0 ? 1 : 0;
}
inline int startCode(int c, int r) {
    static const int back2[8] = {8, 4, 6, 12, 10, 6, 4, 8}, back1[8] = {9, 5, 7, 13, 11, 7, 5, 9};
    if (r == 0) return back2[c];
    if (r == 1) return 2;
    if (r == 6) return 3;
    if (r == 7) return back1[c];
    return startShade(c, r);
}
// A game data file of the usual layout; `items` cuts it after that many items.
inline std::string dataFileText(int items = 204) {
    std::vector<std::string> all;
    for (const char* n : {"pawn2", "pawn1", "knight2", "knight1", "bishop2", "bishop1", "rook2",
                          "rook1", "king2", "king1", "queen2", "queen1"})
        all.push_back(n);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) all.push_back(std::to_string(startShade(c, r)));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            all.push_back("0");
            all.push_back(std::to_string(startCode(c, r)));
        }
    std::string text;
    for (int i = 0; i < items; ++i) text += all[i] + "\r\n";
    return text;
}
inline void writeDataSet(const TempDir& dir) {
    dir.write("chessdat.dat", dataFileText());
    writePictureSet(dir);
}

}  // namespace gx::test
