// A whole machine for tests: every device real, the clock virtual, the host replaced by a
// callback run at each poll; and the data sets the tests write for it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "game/shell/game.h"
#include "machine/errors.h"
#include "machine/pc.h"
#include "support/expectations.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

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

// The 26 board pictures (20x20, each its own colour from 120 up, so a square can be read back to
// its picture) and the six panel pictures (30x30, colours 200 up).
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
    for (int code = 2; code <= 13; ++code) all.push_back(kCodePictureNames[code]);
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
