// A private X server and the game in its window, driven with xdotool and seen with ImageMagick's
// import: what the window tests share.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/overlay/indicators.h"
#include "host/picture/geometry.h"
#include "machine/png_image.h"
#include "support/files.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace gx::window_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

using test::slurp;

// Waits until `done` holds, looking every 100 ms for up to `seconds`; whether it came to hold. For
// what the program does in its own time, so that a slow machine makes the wait longer, not the
// test fail.
inline bool eventually(const std::function<bool()>& done, double seconds = 15) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= until) return false;
        pause(100);
    }
}

// Whether each of the screenshots has been written: a shot's name is claimed with an empty file,
// and the picture is renamed over it once whole.
inline bool allWritten(const std::vector<fs::path>& shots) {
    for (const fs::path& p : shots) {
        std::error_code ec;
        if (fs::file_size(p, ec) == 0 || ec) return false;
    }
    return true;
}

// The loudest sample of a raw file of 16-bit samples, as SDL's disk driver writes them.
inline int peakOf(const fs::path& raw) {
    const std::string bytes = slurp(raw);
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                            static_cast<uint8_t>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(int{v}));
    }
    return peak;
}

// F12's screenshots in a folder, by name.
inline std::vector<fs::path> screenshots(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("gambolix-", 0) == 0 && e.path().extension() == ".png")
            found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The one screenshot written since `before` was listed.
inline std::optional<RgbImage> newScreenshot(const fs::path& dir,
                                             const std::vector<fs::path>& before) {
    std::vector<fs::path> added;
    eventually([&] {
        added.clear();
        for (const fs::path& p : screenshots(dir))
            if (std::find(before.begin(), before.end(), p) == before.end()) added.push_back(p);
        return !added.empty() && allWritten(added);
    });
    EXPECT_EQ(added.size(), 1u);
    if (added.size() != 1) return std::nullopt;
    std::string error;
    auto shot = readPng(added[0].string(), &error);
    EXPECT_TRUE(shot) << error;
    return shot;
}

// Runs a shell command; its exit status, or -1.
inline int shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A shell command's standard output.
inline std::string shellOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Xvfb on a display number it picks itself, so that tests can run side by side.
class XServer {
  public:
    // Nothing, with *why set, when no X server can be started here.
    static std::unique_ptr<XServer> start(std::string* why, const char* screen = "1280x1024x24") {
        int fds[2];
        if (::pipe(fds) != 0) {
            *why = "no pipe";
            return nullptr;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // -noreset: the server must not start over whenever its last client leaves.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until && number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 100) <= 0) continue;
            char c;
            if (::read(fds[0], &c, 1) != 1) break;
            number += c;
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            *why = "no X server could be started here (Xvfb is missing or failed)";
            return nullptr;
        }
        auto server = std::unique_ptr<XServer>(new XServer);
        server->pid_ = pid;
        server->display_ = ":" + number.substr(0, number.find('\n'));
        // Ready when a client is answered.
        for (int i = 0; i < 200; ++i) {
            if (shell(server->env("xdpyinfo >/dev/null 2>&1")) == 0) return server;
            pause(50);
        }
        *why = "the X server on " + server->display_ + " never answered";
        return nullptr;
    }

    ~XServer() {
        if (pid_ < 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    // Ends the server at once, as a crash or a lost connection would.
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    const std::string& display() const { return display_; }
    // A shell command run against this display.
    std::string env(const std::string& command) const {
        return "DISPLAY=" + display_ + " " + command;
    }

  private:
    XServer() = default;
    pid_t pid_ = -1;
    std::string display_;
};

// Whether the board has reached its place: the slide-in stops when the pixel left of the board
// is the background.
inline bool boardInPlace(const RgbImage& seen) {
    const size_t probe = (100 * 320 + 130) * 3, board = (100 * 320 + 131) * 3;
    const bool probeBlack =
        seen.rgb[probe] == 0 && seen.rgb[probe + 1] == 0 && seen.rgb[probe + 2] == 0;
    const bool boardThere =
        seen.rgb[board] != 0 || seen.rgb[board + 1] != 0 || seen.rgb[board + 2] != 0;
    return probeBlack && boardThere;
}

// How the program ended.
struct Ending {
    bool ended = false;
    int status = -1;
    double seconds = 0;  // from the start of the wait
};

// How a window test starts the game, each field one of its options.
struct GameOptions {
    fs::path in = {};             // the folder it starts in; the test's scratch folder when empty
    int scale = 2;                // --scale; 0: none, the settings or the desktop decide
    bool aspect = true;           // false: --no-aspect, square pixels
    bool mute = true;             // false: the refusal's tone plays
    fs::path data = GX_DATA_DIR;  // --data
    std::string record = {};      // --record into this file
    int shotScale = 0;            // --shot-scale, when not 0
    bool resume = false;          // --resume
    std::string replay = {};      // --replay this journal
    fs::path state = {};          // XDG_STATE_HOME, the journals' home; in/state when empty
    // The configuration folder (XDG_CONFIG_HOME) is in/config; false: it already remembers that
    // the help was shown, so the game starts straight away; true: a first start, with the help.
    bool firstStart = false;
    // GAMBOLIX_TEST_VIRTUAL_PAD: the FIFO or file the window's virtual gamepads are worked from.
    std::string virtualPad = {};
    // SDL's disk audio driver writes the window's sound here, as raw 16-bit samples.
    fs::path audioFile = {};
    std::vector<std::string> more = {};                         // further options
    std::vector<std::pair<std::string, std::string>> env = {};  // further environment variables
};

// The game in its window, started as `o` says, its output in out.txt and err.txt of the folder it
// starts in. Its journal goes to state/gambolix there (XDG_STATE_HOME), never into the real home.
class GameWindow {
  public:
    GameWindow(const XServer& x, const GameOptions& o)
        : x_(x), dir_(o.in), scale_(o.scale), aspect_(o.aspect) {
        std::vector<std::string> args = {"--data", o.data.string()};
        if (o.mute) args.push_back("--mute");
        if (!o.record.empty()) args.insert(args.end(), {"--record", o.record});
        if (o.shotScale != 0)
            args.insert(args.end(), {"--shot-scale", std::to_string(o.shotScale)});
        if (o.resume) args.push_back("--resume");
        if (!o.replay.empty()) args.insert(args.end(), {"--replay", o.replay});
        if (o.scale != 0) args.insert(args.end(), {"--scale", std::to_string(o.scale)});
        if (!o.aspect) args.push_back("--no-aspect");
        args.insert(args.end(), o.more.begin(), o.more.end());
        const fs::path& dir = o.in;
        const std::string state = (o.state.empty() ? dir / "state" : o.state).string();
        // Never the developer's own configuration.
        const fs::path config = dir / "config";
        fs::create_directories(config / "gambolix");
        if (!o.firstStart) std::ofstream(config / "gambolix" / "seen-help") << "seen\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("DISPLAY", x.display().c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            ::setenv("XDG_STATE_HOME", state.c_str(), 1);
            if (!o.virtualPad.empty())
                ::setenv("GAMBOLIX_TEST_VIRTUAL_PAD", o.virtualPad.c_str(), 1);
            for (const auto& [name, value] : o.env) ::setenv(name.c_str(), value.c_str(), 1);
            if (!o.audioFile.empty()) {
                ::setenv("SDL_AUDIODRIVER", "disk", 1);
                ::setenv("SDL_DISKAUDIOFILE", o.audioFile.c_str(), 1);
            }
            // The window's SDL loads system libraries whose own leaks are not ours.
            ::setenv("LSAN_OPTIONS", "suppressions=" GX_LSAN_SUPPRESSIONS ":print_suppressions=0",
                     1);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(GX_GAME)};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(GX_GAME, argv.data());
            ::_exit(127);
        }
    }

    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;
    ~GameWindow() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Waits for the window to be mapped; false if it never was.
    bool waitForWindow(int seconds = 30) {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < until) {
            // This game's window, by its process, where several play at once.
            const std::string id = shellOutput(x_.env("xdotool search --all --onlyvisible --pid " +
                                                      std::to_string(pid_) +
                                                      " --name '^Gambolix( - .*)?$' 2>/dev/null"));
            if (!id.empty()) {
                window_ = id.substr(0, id.find('\n'));
                return true;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return false;
            }
            pause(50);
        }
        return false;
    }

    int windowWidth() const { return 320 * scale_; }
    int windowHeight() const { return (aspect_ ? 240 : 200) * scale_; }
    // The window point at the centre of picture pixel (x, y).
    int windowX(int x) const { return (2 * x + 1) * windowWidth() / 640; }
    int windowY(int y) const { return (2 * y + 1) * windowHeight() / 400; }

    void xdotool(const std::string& args, int settleMs = 150) {
        EXPECT_EQ(shell(x_.env("xdotool " + args)), 0) << "xdotool " << args;
        pause(settleMs);
    }
    // The real pointer to picture pixel (x, y) of the scaled picture.
    void pointTo(int x, int y) {
        xdotool("mousemove --window " + window_ + " " + std::to_string(windowX(x)) + " " +
                std::to_string(windowY(y)));
    }
    void click(int button) { xdotool("click " + std::to_string(button)); }
    void press(int button) { xdotool("mousedown " + std::to_string(button)); }
    void key(const std::string& name, int settleMs = 150) { xdotool("key " + name, settleMs); }

    // The window as it shows now, sampled back to the 320x200 picture at each pixel's centre.
    RgbImage capture() {
        const fs::path file = dir_ / "capture.png";
        EXPECT_EQ(shell(x_.env("import -window " + window_ + " png:'" + file.string() + "'")), 0);
        std::string error;
        const std::optional<RgbImage> shot = readPng(file.string(), &error);
        RgbImage out{320, 200, std::vector<uint8_t>(320 * 200 * 3)};
        if (!shot) {
            ADD_FAILURE() << "no capture: " << error;
            return out;
        }
        if (scale_ != 0) {
            EXPECT_EQ(shot->width, windowWidth());
            EXPECT_EQ(shot->height, windowHeight());
        }
        // The picture as the window places it, between its bars.
        const Rect r = fitPicture({shot->width, shot->height}, aspect_);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const int wx = std::min(r.x + (2 * x + 1) * r.w / 640, shot->width - 1);
                const int wy = std::min(r.y + (2 * y + 1) * r.h / 400, shot->height - 1);
                for (int k = 0; k < 3; ++k)
                    out.rgb[(y * 320 + x) * 3 + k] = shot->rgb[(wy * shot->width + wx) * 3 + k];
            }
        return out;
    }

    // Waits until the slide-in is over and the board stands at its place; false if it never
    // does. Clicks made during the slide-in would be taken in all at once, as one change.
    bool waitForBoard(int seconds = 30) {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < until) {
            if (boardInPlace(capture())) {
                pause(100);
                return true;
            }
            pause(100);
        }
        return false;
    }

    // Where the window is and its size, as the X server has it.
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Geometry&) const = default;
    };
    Geometry geometry() const {
        Geometry g;
        const std::string out =
            shellOutput(x_.env("xdotool getwindowgeometry --shell " + window_ + " 2>/dev/null"));
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int v = std::atoi(line.c_str() + eq + 1);
            if (key == "X") g.x = v;
            if (key == "Y") g.y = v;
            if (key == "WIDTH") g.w = v;
            if (key == "HEIGHT") g.h = v;
        }
        return g;
    }

    void signal(int number) { ::kill(pid_, number); }
    // Closes the window as a window manager would.
    void close() { EXPECT_EQ(shell(x_.env(GX_CLOSE_WINDOW " " + window_)), 0); }

    // Waits up to `seconds` for the program to end.
    Ending waitForEnd(double seconds = 20) {
        Ending e;
        const auto start = Clock::now();
        while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                e.ended = true;
                e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            pause(2);
        }
        e.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return e;
    }

    std::string err() const { return slurp(dir_ / "err.txt"); }
    const std::string& window() const { return window_; }
    pid_t pid() const { return pid_; }

  private:
    const XServer& x_;
    fs::path dir_;
    int scale_;
    bool aspect_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string window_;
};

// One thing a player does, said once for the window and for the headless runner.
struct Step {
    enum Kind { Point, Click, Key } kind;
    int x = 0, y = 0;            // Point: picture pixel; Click: the button (1 left, 3 right)
    std::string key;             // Key: the name for xdotool
    std::string scriptKey = {};  // and for the script, when it differs
};

inline Step pointAt(int x, int y) {
    return {Step::Point, x, y, {}};
}
inline Step leftClick() {
    return {Step::Click, 1, 0, {}};
}
inline Step rightClick() {
    return {Step::Click, 3, 0, {}};
}
inline Step pressKey(const std::string& xdotoolName, const std::string& scriptName) {
    return {Step::Key, 0, 0, xdotoolName, scriptName};
}

// The centre of board square (column, row).
inline Step pointAtSquare(int col, int row) {
    return pointAt(141 + 20 * col, 30 + 20 * row);
}

inline void play(GameWindow& game, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::Point:
                game.pointTo(s.x, s.y);
                break;
            case Step::Click:
                game.click(s.x);
                break;
            case Step::Key:
                game.key(s.key);
                break;
        }
    }
}

inline std::string scriptFor(const std::vector<Step>& steps) {
    std::ostringstream out;
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::Point:
                out << "move " << 2 * s.x << ' ' << s.y << '\n';
                break;
            case Step::Click:
                out << "click " << (s.x == 1 ? "left" : "right") << '\n';
                break;
            case Step::Key:
                out << "key " << s.scriptKey << '\n';
                break;
        }
    }
    return out.str();
}

// Runs the headless program on `script` in `dir`; the shot it wrote.
inline std::optional<RgbImage> headlessShot(const fs::path& dir, const std::string& script,
                                            const std::string& name) {
    const fs::path file = dir / (name + ".script");
    std::ofstream(file) << script;
    const test::Outcome run =
        test::runIn(dir, "'" GX_GAME "' --headless --data '" GX_DATA_DIR "' --script '" +
                             file.string() + "' --shot '" + (dir / (name + ".png")).string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    std::string error;
    auto shot = readPng((dir / (name + ".png")).string(), &error);
    EXPECT_TRUE(shot) << error;
    return shot;
}

// The pixels of a and b that differ within the rectangle, as a message; "" when none do.
inline std::string differences(const RgbImage& a, const RgbImage& b, int x0, int y0, int x1,
                               int y1) {
    if (a.width != b.width || a.height != b.height) return "the sizes differ";
    int count = 0, fx = -1, fy = -1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
            if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] ||
                a.rgb[i + 2] != b.rgb[i + 2]) {
                if (count++ == 0) {
                    fx = x;
                    fy = y;
                }
            }
        }
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ, the first at (" + std::to_string(fx) + ", " +
           std::to_string(fy) + ")";
}

// Where two frames differ within rows y0..y1 and columns 0..x1, leaving out the margin right of
// the board below the title line, where the window draws its marks (muted, the keyboard pointer,
// a watched session's state): a capture of the window matches a headless shot beside them.
inline std::string differencesBesideMarks(const RgbImage& a, const RgbImage& b, int y0, int x1,
                                          int y1) {
    const std::string above = differences(a, b, 0, y0, x1, std::min(y1, kIndicatorTop - 1));
    if (!above.empty() || y1 < kIndicatorTop) return above;
    return differences(a, b, 0, std::max(y0, kIndicatorTop), std::min(x1, kIndicatorLeft - 1), y1);
}

// The frame `under` with the marks of `state` drawn over it, as the window shows it.
inline RgbImage withMarks(const RgbImage& under, const IndicatorState& state) {
    std::vector<uint32_t> frame(320 * 200);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0xFF000000u | uint32_t{under.rgb[3 * i]} << 16 |
                   uint32_t{under.rgb[3 * i + 1]} << 8 | under.rgb[3 * i + 2];
    drawIndicators(frame, state);
    RgbImage out = under;
    for (size_t i = 0; i < frame.size(); ++i)
        for (int k = 0; k < 3; ++k) out.rgb[3 * i + k] = (frame[i] >> (16 - 8 * k)) & 0xFF;
    return out;
}

// Waits until the margin (and the bottom line) shows the marks of `state` over `under`; the
// difference when it never does.
inline std::string marksShow(GameWindow& game, const RgbImage& under, const IndicatorState& state) {
    const RgbImage expected = withMarks(under, state);
    std::string diff;
    eventually(
        [&] {
            const RgbImage seen = game.capture();
            diff = differences(seen, expected, kIndicatorLeft, kIndicatorTop, 319, 180);
            if (diff.empty()) diff = differences(seen, expected, 0, 188, 319, 199);
            return diff.empty();
        },
        6);
    return diff;
}

// A window test: an X server of its own, or the test is skipped with the reason, and a scratch
// folder of its own.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNoX;
        x_ = XServer::start(&whyNoX, screen_);
        if (!x_) GTEST_SKIP() << whyNoX;
    }
    XServer& x() { return *x_; }
    const fs::path& dir() const { return scratch_.path(); }
    // The game in its window, started in the scratch folder unless `o.in` says where.
    GameWindow startGame(GameOptions o) {
        if (o.in.empty()) o.in = dir();
        return GameWindow(*x_, o);
    }

    // The X server's screen, for a fixture that needs another size.
    const char* screen_ = "1280x1024x24";

  private:
    test::TempDir scratch_;
    std::unique_ptr<XServer> x_;
};

}  // namespace gx::window_test
