// A whole machine for the benchmarks: every device real, the clock virtual, and a pacer that never
// waits. The pacer can put a key into the keyboard at each poll, so that the event wait finds it
// in its first pass and returns after exactly that one pass.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/shell/game.h"
#include "machine/pc.h"

namespace gx::bench {

class KeyPacer : public Pacer {
  public:
    std::string keyAtPoll;  // pushed at every poll when not empty
    Keyboard* keyboard = nullptr;
    int64_t polls = 0, frames = 0;
    void poll() override {
        ++polls;
        if (!keyAtPoll.empty()) keyboard->push(keyAtPoll);
    }
    void animationFrame() override { ++frames; }
};

// The data folder every benchmark reads, set once by main.
inline std::string& dataDir() {
    static std::string dir;
    return dir;
}
// The same folder as a descriptor, for the floors' opens, made as the game's Files make theirs.
inline int dataDirFd() {
    static const int fd = ::open(dataDir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

struct BenchMachine {
    std::ostringstream console;
    Pc pc{Files(dataDir()), {.console = &console}};
    KeyPacer pacer;
    Screen& screen = pc.screen;
    FmPorts& fm = pc.fm;
    Machine& machine = pc.machine();

    BenchMachine() {
        pacer.keyboard = &pc.keyboard;
        pc.attach(pacer);
    }
};

// A game at its first frame: started up, the board slid into place, the side panel drawn.
struct StartedGame {
    BenchMachine bm;
    Game game{bm.machine};

    StartedGame() {
        game.startUp();
        game.newGame();
    }
};

// The floor of one file read: open, one read of the whole file, close. The buffer holds the
// largest file the game reads (an image file of 7 + 65,535 bytes).
inline ssize_t openReadClose(const std::string& path) {
    static uint8_t buffer[7 + 65535 + 1];
    const int fd = ::openat(dataDirFd(), path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
    return got;
}

// The two files of a picture, bounds first.
inline std::vector<std::string> pictureFiles(const std::string& name) {
    return {name + ".tpc", name + ".PIC"};
}

}  // namespace gx::bench
