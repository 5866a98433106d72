// A whole machine for tests: every device real, the clock virtual, the host replaced by a
// callback run at each poll, and a temporary folder for the files a test writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "shell/game.h"
#include "shell/machine.h"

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

struct TestMachine {
    Screen screen;
    Keyboard keyboard;
    MouseDriver mouse;
    Gateway gateway{mouse};
    FmPorts fm;
    VirtualClock clock;
    Files files;
    CallbackPacer pacer;
    std::ostringstream console;
    Machine machine{screen, keyboard, mouse, gateway, fm, clock, files, pacer, console};
};

// Makes a fresh folder, changes into it for the test and back out afterwards.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/gambolix-test-XXXXXX";
        path_ = ::mkdtemp(tmpl);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::filesystem::current_path(old_);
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
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_, old_;
};

// Bytes of a picture pair: a bounds file giving `elements` elements and an image file holding a
// w x h record filled with `colour`.
inline std::string boundsText(int elements) { return "0,0," + std::to_string(elements) + ",0,1\r\n"; }
inline std::vector<uint8_t> imageFile(int w, int h, uint8_t colour) {
    std::vector<uint8_t> rec{static_cast<uint8_t>((w * 8) & 0xFF), static_cast<uint8_t>((w * 8) >> 8),
                             static_cast<uint8_t>(h & 0xFF), static_cast<uint8_t>(h >> 8)};
    rec.insert(rec.end(), static_cast<size_t>(w) * h, colour);
    std::vector<uint8_t> f{0xFD, 0x00, 0xA0, 0x00, 0x00,
                           static_cast<uint8_t>(rec.size() & 0xFF), static_cast<uint8_t>(rec.size() >> 8)};
    f.insert(f.end(), rec.begin(), rec.end());
    return f;
}
inline void writePicture(const TempDir& dir, const std::string& name, int w, int h, uint8_t colour) {
    dir.write(name + ".tpc", boundsText((w * h + 4 + 3) / 4));
    dir.write(name + ".PIC", imageFile(w, h, colour));
}

}  // namespace gx::test
