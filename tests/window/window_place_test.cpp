// Where the window opens and how large it is. Under a window manager (Debian's openbox, on the
// test's own X server) each start opens exactly where the last one closed, the frame and all,
// and a place off every screen opens centred; without one, full screen on and off leaves the
// window at its size with the whole picture in it, and the settings with the windowed size.
#include "window/x_session.h"

namespace gx::window_test {
namespace {

// The value of `key` in the settings text, "" when no line sets it.
std::string valueOf(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    return {};
}

// openbox on the test's X server, with a configuration folder of its own.
class WindowManager {
  public:
    // Nothing, with *why set, when it cannot be had here.
    static std::unique_ptr<WindowManager> start(const XServer& x, const fs::path& config,
                                                std::string* why) {
        if (::access("/usr/bin/openbox", X_OK) != 0) {
            *why = "no window manager to test under (/usr/bin/openbox is missing)";
            return nullptr;
        }
        fs::create_directories(config);
        auto wm = std::unique_ptr<WindowManager>(new WindowManager);
        wm->pid_ = ::fork();
        if (wm->pid_ == 0) {
            ::setenv("DISPLAY", x.display().c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl("/usr/bin/openbox", "openbox", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Running once it names its check window on the root.
        if (!eventually([&] {
                return shellOutput(x.env("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null"))
                           .find("window id") != std::string::npos;
            })) {
            *why = "openbox never took the X server";
            return nullptr;
        }
        return wm;
    }
    ~WindowManager() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

  private:
    WindowManager() = default;
    pid_t pid_ = -1;
};

// Where a window is: its inside as the X server has it, and its frame, by the decorations the
// window manager says it gave it (_NET_FRAME_EXTENTS).
struct Placed {
    int x = 0, y = 0;            // the inside's top left on the screen
    int frameX = 0, frameY = 0;  // the frame's
    bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << "inside " << p.x << "," << p.y << ", frame " << p.frameX << "," << p.frameY;
}

// The place, once the window manager has framed the window; nothing when it never does.
std::optional<Placed> placeOf(const XServer& x, const GameWindow& game) {
    std::optional<Placed> placed;
    eventually([&] {
        const std::string extents =
            shellOutput(x.env("xprop -id " + game.window() + " _NET_FRAME_EXTENTS 2>/dev/null"));
        int left = 0, right = 0, top = 0, bottom = 0;
        const size_t eq = extents.find(" = ");
        if (eq == std::string::npos ||
            std::sscanf(extents.c_str() + eq + 3, "%d, %d, %d, %d", &left, &right, &top, &bottom) !=
                4 ||
            top == 0)
            return false;
        Placed p;
        std::istringstream info(shellOutput(x.env("xwininfo -id " + game.window())));
        for (std::string line; std::getline(info, line);) {
            std::sscanf(line.c_str(), " Absolute upper-left X: %d", &p.x);
            std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &p.y);
        }
        p.frameX = p.x - left;
        p.frameY = p.y - top;
        placed = p;
        return true;
    });
    return placed;
}

using WindowPlaceAndSize = WindowTest;

TEST_F(WindowPlaceAndSize, UnderAWindowManagerEachStartOpensWhereTheLastClosed) {
    std::string why;
    const auto wm = WindowManager::start(x(), dir() / "openbox-config", &why);
    if (!wm) GTEST_SKIP() << why;
    const fs::path file = dir() / "config/gambolix/settings.conf";
    // Started and closed as a player does, the window manager's close button.
    auto startAndClose = [&](const std::function<void(GameWindow&)>& meanwhile) {
        GameWindow game = startGame({});
        std::optional<Placed> placed;
        EXPECT_TRUE(game.waitForWindow()) << game.err();
        if (game.window().empty()) return placed;
        EXPECT_TRUE(game.waitForBoard());
        placed = placeOf(x(), game);
        EXPECT_TRUE(placed) << "never framed";
        if (meanwhile) meanwhile(game);
        game.close();
        const Ending end = game.waitForEnd();
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.status, 0) << game.err();
        return placed;
    };

    // A first start opens centred and writes nothing; the player moves it.
    const std::optional<Placed> centred = startAndClose([&](GameWindow& game) {
        pause(800);  // longer than the settings take to settle
        EXPECT_FALSE(fs::exists(file)) << slurp(file);
        game.xdotool("windowmove " + game.window() + " 200 150");
        eventually([&] { return valueOf(slurp(file), "window-place") == "200,150"; }, 5);
    });
    ASSERT_TRUE(centred);
    EXPECT_EQ(valueOf(slurp(file), "window-place"), "200,150") << slurp(file);

    // Five starts and closes: each opens at the frame's place it was left at, to the pixel.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("start " + std::to_string(i + 1));
        const std::optional<Placed> placed = startAndClose(nullptr);
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->frameX, 200);
        EXPECT_EQ(placed->frameY, 150);
        EXPECT_EQ(valueOf(slurp(file), "window-place"), "200,150") << slurp(file);
    }

    // A place off every screen (a monitor since unplugged) opens centred again.
    test::spit(file, "window-place = 5000,-4000\n");
    const std::optional<Placed> off = startAndClose(nullptr);
    ASSERT_TRUE(off);
    EXPECT_EQ(*off, *centred);
}

TEST_F(WindowPlaceAndSize, FullScreenOnAndOffWithoutAWindowManagerKeepsTheSizeAndThePicture) {
    const std::optional<RgbImage> start = headlessShot(dir(), "", "start");
    ASSERT_TRUE(start);
    const fs::path file = dir() / "config/gambolix/settings.conf";
    fs::create_directories(file.parent_path());
    test::spit(file, "window-size = 960x720\n");
    GameWindow game = startGame({.scale = 0});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    // The arrow to the corner, beside the marks.
    game.xdotool("mousemove --window " + game.window() + " 959 719");
    // Without a window manager full screen changes nothing of the window, in or out of it: the
    // whole picture stays laid out in it.
    for (const char* state : {"in full screen", "out of it again"}) {
        SCOPED_TRACE(state);
        game.key("alt+Return", 1000);
        EXPECT_EQ(game.geometry().w, 960);
        EXPECT_EQ(game.geometry().h, 720);
        std::string diff;
        eventually(
            [&] {
                diff = differencesBesideMarks(game.capture(), *start, 0, 319, 199);
                return diff.empty();
            },
            5);
        EXPECT_EQ(diff, "");
    }
    game.key("Escape");
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    const std::string text = slurp(file);
    EXPECT_EQ(valueOf(text, "window-size"), "960x720") << text;
    EXPECT_EQ(valueOf(text, "fullscreen"), "no") << text;
}

}  // namespace
}  // namespace gx::window_test
