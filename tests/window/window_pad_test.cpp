// Playing without a mouse in the real window: SDL's virtual gamepads (two at once), the keyboard
// pointer driven with keys alone, and touch, each played against the headless program given the
// same moves, and each session's recording replayed to the same board. The real X pointer stays
// where the X server put it, over the window's centre, and is never moved.
#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <map>

#include "host/window/testing/virtual_devices.h"
#include "window/x_session.h"

namespace gx::window_test {
namespace {

constexpr int kBoardX0 = 131, kBoardY0 = 20, kBoardX1 = 290, kBoardY1 = 179;

// The FIFO the window's virtual gamepads and touch screen are worked from.
class PadFifo {
  public:
    explicit PadFifo(fs::path path) : path_(std::move(path)) {
        ::mkfifo(path_.c_str(), 0600);
        // The game going away closes the FIFO's reading end: a write then fails, it does not
        // end the test.
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~PadFifo() {
        if (fd_ >= 0) ::close(fd_);
    }
    const fs::path& path() const { return path_; }

    // Waits for the game to open its end.
    bool connect(int seconds = 30) {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (fd_ < 0 && Clock::now() < until) {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ < 0) pause(20);
        }
        return fd_ >= 0;
    }
    // Whether the line went out: not once the game has gone.
    bool send(const std::string& line) {
        const std::string l = line + "\n";
        return fd_ >= 0 && ::write(fd_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
    }
    void button(int pad, const std::string& name, bool down) {
        send("button " + std::to_string(pad) + " " + name + (down ? " 1" : " 0"));
    }
    // A press and its release, each given time to be seen.
    void tap(int pad, const std::string& name, int ms = 60) {
        button(pad, name, true);
        pause(ms);
        button(pad, name, false);
        pause(60);
    }
    void axis(int pad, const std::string& name, int value) {
        send("axis " + std::to_string(pad) + " " + name + " " + std::to_string(value));
    }

  private:
    fs::path path_;
    int fd_ = -1;
};

// The pointer as a player without a mouse moves it, a square at a time from the driver's
// centre (picture pixel 160, 100: column 1, the top row of row 4), and what the same moves are
// for the headless program.
class SquareWalk {
  public:
    static constexpr int kStartX = 160, kStartY = 100;
    int x = kStartX, y = kStartY;
    std::vector<Step> steps;

    // The steps to board square (col, row), each a square's width: (dx, dy) in squares.
    std::vector<std::pair<int, int>> to(int col, int row) {
        const int tx = kStartX + 20 * (col - 1), ty = kStartY + 20 * (row - 4);
        std::vector<std::pair<int, int>> path;
        for (; x != tx; x += x < tx ? 20 : -20) path.push_back({x < tx ? 1 : -1, 0});
        for (; y != ty; y += y < ty ? 20 : -20) path.push_back({0, y < ty ? 1 : -1});
        steps.push_back(pointAt(x, y));
        return path;
    }
    // The steps down to the picture's bottom row, off the board.
    int park() {
        int n = 0;
        for (; y < 199; ++n) y = std::min(y + 20, 199);
        steps.push_back(pointAt(x, y));
        return n;
    }
    void click(int button) { steps.push_back(button == 1 ? leftClick() : rightClick()); }
    void key(const std::string& name) { steps.push_back(pressKey(name, name)); }
};

// Everything below the title but the right edge, where the pointer is parked.
std::string differencesBelowTitle(const RgbImage& a, const RgbImage& b) {
    return differencesBesideMarks(a, b, 8, 300, 199);
}

// Replays a recorded session headless; its last frame.
std::optional<RgbImage> replayed(const fs::path& dir, const fs::path& record) {
    const fs::path shot = dir / "replayed.png";
    EXPECT_EQ(shell("'" GX_GAME "' --headless --data '" GX_DATA_DIR "' --script '" +
                    record.string() + "' --shot '" + shot.string() + "' >/dev/null 2>&1"),
              0);
    std::string error;
    auto image = readPng(shot.string(), &error);
    EXPECT_TRUE(image) << error;
    return image;
}

class WindowPad : public WindowTest {
  protected:
    // Pad `pad` walks the pointer to the square with its d-pad.
    void padTo(PadFifo& fifo, SquareWalk& walk, int pad, int col, int row) {
        for (const auto& [dx, dy] : walk.to(col, row))
            fifo.tap(pad, dx > 0 ? "dpright" : dx < 0 ? "dpleft" : dy > 0 ? "dpdown" : "dpup", 40);
    }
    void padMove(PadFifo& fifo, SquareWalk& walk, int pad, int fromCol, int fromRow, int toCol,
                 int toRow) {
        padTo(fifo, walk, pad, fromCol, fromRow);
        fifo.tap(pad, "a");
        walk.click(1);
        padTo(fifo, walk, pad, toCol, toRow);
        fifo.tap(pad, "b");
        walk.click(3);
    }
};

TEST_F(WindowPad, TwoGamepadsPlayAnOpeningAndACastlingAsTheHeadlessProgramDoes) {
    PadFifo fifo(dir() / "pad");
    GameWindow game = startGame({.scale = 2,
                                 .aspect = true,
                                 .record = "session.script",
                                 .virtualPad = fifo.path().string()});
    ASSERT_TRUE(fifo.connect()) << game.err();
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    // Plugged in while the game runs: the window takes each as it comes.
    fifo.send("attach 1");
    fifo.send("attach 2");
    ASSERT_TRUE(game.waitForBoard());

    SquareWalk walk;
    padMove(fifo, walk, 1, 4, 6, 4, 4);  // white e2-e4
    padMove(fifo, walk, 2, 4, 1, 4, 3);  // red e7-e5, with the other pad
    padMove(fifo, walk, 1, 6, 7, 5, 5);  // Ng1-f3
    padMove(fifo, walk, 2, 6, 0, 5, 2);  // Ng8-f6
    // White castles: the king dropped on g1, and Y answers the question.
    padMove(fifo, walk, 1, 4, 7, 6, 7);
    fifo.tap(1, "y");
    walk.key("y");
    // Red asks too, and X answers no: two squares are one too many for a king.
    padMove(fifo, walk, 2, 4, 0, 6, 0);
    fifo.tap(2, "x");
    walk.key("n");
    // The stick takes the pointer off the board to the right and down, into the corner.
    fifo.axis(1, "leftx", 32767);
    fifo.axis(1, "lefty", 32767);
    pause(1200);
    fifo.axis(1, "leftx", 0);
    fifo.axis(1, "lefty", 0);
    pause(300);

    const RgbImage seen = game.capture();
    const std::optional<RgbImage> expected = headlessShot(dir(), scriptFor(walk.steps), "headless");
    ASSERT_TRUE(expected);
    EXPECT_EQ(differencesBelowTitle(seen, *expected), "") << "the board and the panel";

    // Back held for a second leaves.
    fifo.button(1, "back", true);
    const Ending end = game.waitForEnd(10);
    fifo.button(1, "back", false);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << game.err();
    EXPECT_EQ(game.err().find("test pad"), std::string::npos) << game.err();

    // The session replays headless to the same board, the stick's moves with it.
    const std::string recorded = slurp(dir() / "session.script");
    EXPECT_NE(recorded.find("key y\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("key n\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("key Esc\n"), std::string::npos) << recorded;
    const std::optional<RgbImage> again = replayed(dir(), dir() / "session.script");
    ASSERT_TRUE(again);
    EXPECT_EQ(differencesBesideMarks(seen, *again, 8, 319, 199), "") << recorded;
}

TEST_F(WindowPad, AQuickPressOfNewGameOrLeaveDoesNothingAHeldOneDoesIt) {
    PadFifo fifo(dir() / "pad");
    GameWindow game = startGame({.scale = 2, .aspect = false, .virtualPad = fifo.path().string()});
    ASSERT_TRUE(fifo.connect()) << game.err();
    fifo.send("attach 1");
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());

    SquareWalk walk;
    padMove(fifo, walk, 1, 4, 6, 4, 4);  // e2-e4
    padTo(fifo, walk, 1, 4, 3);          // moved on: X would give "n" as a new game too
    for (int n = walk.park(); n > 0; --n) fifo.tap(1, "dpdown", 40);
    const std::optional<RgbImage> moved = headlessShot(dir(), scriptFor(walk.steps), "moved");
    const std::optional<RgbImage> start = headlessShot(dir(), "", "start");
    ASSERT_TRUE(moved && start);

    for (const char* button : {"start", "back", "x"}) {
        SCOPED_TRACE(button);
        fifo.tap(1, button, 150);
        pause(1300);
        ASSERT_FALSE(game.waitForEnd(0.1).ended) << "a quick press left";
        EXPECT_EQ(differences(game.capture(), *moved, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "")
            << "a quick press changed the board";
    }

    // Held, Start starts a new game: held until the board leaves its place, however long the
    // window takes to see the second out.
    fifo.button(1, "start", true);
    pause(1000);
    eventually([&] {
        return differences(game.capture(), *moved, kBoardX0, kBoardY0, kBoardX1, kBoardY1) != "";
    });
    fifo.button(1, "start", false);
    ASSERT_TRUE(game.waitForBoard());
    EXPECT_EQ(differences(game.capture(), *start, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "")
        << "no new game";

    fifo.button(1, "back", true);
    const Ending end = game.waitForEnd(10);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << game.err();
}

// A joystick SDL has no mapping for plays once a mapping line names it: from the file in the
// configuration folder, or from SDL_GAMECONTROLLERCONFIG; without one it does nothing.
TEST_F(WindowPad, AStickOnlyAMappingLineMapsPlaysAMove) {
    const std::string guid = VirtualDevices::stickGuid(1);
    ASSERT_EQ(guid.size(), 32u) << "SDL gave the test stick no GUID";
    // Its buttons where no pad has them: A is button 5, B 4, the d-pad 8 to 11.
    const std::string mapping = guid +
                                ",Gambolix test stick,a:b5,b:b4,x:b3,y:b2,back:b6,start:b7,"
                                "dpup:b8,dpdown:b9,dpleft:b10,dpright:b11,leftx:a0,lefty:a1,"
                                "platform:Linux,";
    const std::map<std::string, int> index = {{"a", 5},      {"b", 4},       {"dpup", 8},
                                              {"dpdown", 9}, {"dpleft", 10}, {"dpright", 11}};
    const fs::path file = dir() / "config/gambolix/gamecontrollerdb.txt";
    const std::optional<RgbImage> start = headlessShot(dir(), "", "start");
    ASSERT_TRUE(start);
    // White's two rows, far from where a pointer that never moved is (or is not) drawn.
    constexpr int kWhiteRowsY0 = kBoardY1 - 39;
    const struct {
        const char* how;
        bool inFile, inEnvironment;
    } cases[] = {{"no mapping", false, false},
                 {"the config folder's file", true, false},
                 {"SDL_GAMECONTROLLERCONFIG", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        fs::create_directories(file.parent_path());
        if (c.inFile)
            test::spit(file, "# my pads\n\n" + mapping + "\n");
        else
            fs::remove(file);
        PadFifo fifo(dir() / (std::string("stick-") + (c.inFile          ? "f"
                                                       : c.inEnvironment ? "e"
                                                                         : "n")));
        GameWindow game = startGame(
            {.scale = 2,
             .virtualPad = fifo.path().string(),
             .env =
                 c.inEnvironment
                     ? std::vector<std::pair<std::string, std::string>>{{"SDL_GAMECONTROLLERCONFIG",
                                                                         mapping}}
                     : std::vector<std::pair<std::string, std::string>>{}});
        ASSERT_TRUE(fifo.connect()) << game.err();
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        fifo.send("attach-stick 1");
        ASSERT_TRUE(game.waitForBoard());
        auto tap = [&](const std::string& name) {
            fifo.send("press 1 " + std::to_string(index.at(name)) + " 1");
            pause(60);
            fifo.send("press 1 " + std::to_string(index.at(name)) + " 0");
            pause(60);
        };
        SquareWalk walk;
        auto to = [&](int col, int row) {
            for (const auto& [dx, dy] : walk.to(col, row))
                tap(dx > 0 ? "dpright" : dx < 0 ? "dpleft" : dy > 0 ? "dpdown" : "dpup");
        };
        to(4, 6);  // e2-e4
        tap("a");
        walk.click(1);
        to(4, 4);
        tap("b");
        walk.click(3);
        for (int n = walk.park(); n > 0; --n) tap("dpdown");
        pause(300);
        const std::optional<RgbImage> moved = headlessShot(dir(), scriptFor(walk.steps), "moved");
        ASSERT_TRUE(moved);
        ASSERT_NE(differences(*moved, *start, kBoardX0, kWhiteRowsY0, kBoardX1, kBoardY1), "");
        const RgbImage seen = game.capture();
        if (c.inFile || c.inEnvironment)
            EXPECT_EQ(differences(seen, *moved, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "");
        else
            EXPECT_EQ(differences(seen, *start, kBoardX0, kWhiteRowsY0, kBoardX1, kBoardY1), "");
        game.key("Escape");
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
        EXPECT_EQ(game.err(), "");
    }
}

// A line SDL refuses is named by its number, and the game plays on.
TEST_F(WindowPad, AMappingLineSdlRefusesIsNamedByItsNumber) {
    const fs::path file = dir() / "config/gambolix/gamecontrollerdb.txt";
    fs::create_directories(file.parent_path());
    test::spit(file, "# mine\nnot a mapping\n");
    GameWindow game = startGame({.scale = 2});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    game.key("Escape");
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    EXPECT_EQ(game.err().rfind(
                  "gambolix: " + file.string() + ":2: SDL takes no mapping from this line: ", 0),
              0u)
        << game.err();
}

using WindowKeyboardPointer = WindowTest;
using WindowTouch = WindowTest;

TEST_F(WindowKeyboardPointer, KeysAlonePlayAnOpeningACastlingANewGameAndLeave) {
    GameWindow game = startGame({.scale = 2, .aspect = false, .record = "session.script"});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());

    game.key("F2");
    EXPECT_EQ(shellOutput(x().env("xdotool getwindowname " + game.window())),
              "Gambolix - keyboard pointer on (F2)\n");

    SquareWalk walk;
    auto keyTo = [&](int col, int row) {
        std::string keys;
        for (const auto& [dx, dy] : walk.to(col, row))
            keys += dx > 0 ? " Right" : dx < 0 ? " Left" : dy > 0 ? " Down" : " Up";
        if (!keys.empty()) game.key("--delay 40" + keys);
    };
    auto keyMove = [&](int fromCol, int fromRow, int toCol, int toRow) {
        keyTo(fromCol, fromRow);
        game.key("space");
        walk.click(1);
        keyTo(toCol, toRow);
        game.key("Return");
        walk.click(3);
    };
    keyMove(4, 6, 4, 4);  // e2-e4
    keyMove(4, 1, 4, 3);  // e7-e5
    keyMove(6, 7, 5, 5);  // Ng1-f3
    keyMove(4, 7, 6, 7);  // the king to g1 ...
    game.key("y");        // ... castles
    walk.key("y");
    // "e" still drops without judging: the knight f3 jumps to e5, taking the pawn.
    keyTo(5, 5);
    game.key("space");
    walk.click(1);
    keyTo(4, 3);
    game.key("e");
    walk.key("e");
    // A fine step aside with Shift, still on the same square; then off the board.
    game.key("shift+Right");
    ++walk.x;
    std::string down = "--delay 40";
    for (int n = walk.park(); n > 0; --n) down += " Down";
    game.key(down);
    const RgbImage seen = game.capture();
    const std::optional<RgbImage> expected = headlessShot(dir(), scriptFor(walk.steps), "headless");
    ASSERT_TRUE(expected);
    EXPECT_EQ(differences(seen, *expected, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "");
    EXPECT_EQ(differences(seen, *expected, 0, 8, 130, 199), "") << "the panel";

    // A new game: the pointer has moved since the last key, as the program wants, so "n" counts.
    game.key("n");
    ASSERT_TRUE(game.waitForBoard());
    const RgbImage fresh = game.capture();
    game.key("Left");
    game.key("Escape");
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << game.err();

    const std::string recorded = slurp(dir() / "session.script");
    EXPECT_EQ(recorded.find("key F2"), std::string::npos) << "F2 is the window's own key";
    EXPECT_EQ(recorded.find("key Space"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("down right\n"), std::string::npos) << recorded;
    const std::optional<RgbImage> again = replayed(dir(), dir() / "session.script");
    ASSERT_TRUE(again);
    EXPECT_EQ(differences(fresh, *again, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "") << recorded;
    EXPECT_EQ(differences(fresh, *again, 0, 8, 130, 199), "") << "the panel\n" << recorded;
}

// A burst of keys with no pause between them: the release of Space and the press of Return come
// to the window together, and the queue still gives the program the polls it needs between them,
// so the pick-up and the drop both count.
TEST_F(WindowKeyboardPointer, ABurstWithNoPauseStillPicksUpAndDrops) {
    GameWindow game = startGame({.scale = 2, .aspect = false});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    const Step e2 = pointAtSquare(4, 6);
    game.pointTo(e2.x, e2.y);
    game.key("F2");
    game.key("--delay 0 space Up Return", 500);
    // The arrow off the board, where the comparison does not look.
    const Step off = pointAt(306, 186);
    game.pointTo(off.x, off.y);
    const std::vector<Step> steps = {e2, leftClick(), pointAtSquare(4, 5), rightClick(), off};
    const std::optional<RgbImage> expected = headlessShot(dir(), scriptFor(steps), "e2-e3");
    ASSERT_TRUE(expected);
    EXPECT_EQ(differences(game.capture(), *expected, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "");
    game.key("Escape");
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
}

TEST_F(WindowKeyboardPointer, OffEveryKeyReachesTheGameAsBefore) {
    GameWindow game = startGame({.scale = 2, .aspect = false, .record = "session.script"});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    game.key("F2");
    game.key("F2");
    EXPECT_EQ(shellOutput(x().env("xdotool getwindowname " + game.window())), "Gambolix\n");
    // The program throws away a key typed after another until the pointer moves, so only the
    // recording shows the later ones; the window's close ends it.
    game.key("Right");
    game.key("space");
    game.key("Return");
    game.key("Escape");
    game.close();
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << game.err();
    const std::string recorded = slurp(dir() / "session.script");
    for (const char* key : {"key Right\n", "key Space\n", "key Enter\n", "key Esc\n"})
        EXPECT_NE(recorded.find(key), std::string::npos) << key << recorded;
    EXPECT_EQ(recorded.find("down"), std::string::npos) << recorded;
}

TEST_F(WindowTouch, ATapPicksUpAndALongPressDrops) {
    PadFifo fifo(dir() / "pad");
    GameWindow game = startGame({.scale = 3,
                                 .aspect = true,
                                 .record = "session.script",
                                 .virtualPad = fifo.path().string()});
    ASSERT_TRUE(fifo.connect()) << game.err();
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    // A finger at the centre of a picture pixel, in fractions of the window.
    auto finger = [&](const std::string& what, int px, int py) {
        fifo.send("touch " + what + " " +
                  std::to_string((game.windowX(px) + 0.5) / game.windowWidth()) + " " +
                  std::to_string((game.windowY(py) + 0.5) / game.windowHeight()));
    };
    auto tap = [&](int px, int py, int ms) {
        finger("down", px, py);
        pause(ms);
        finger("up", px, py);
        pause(200);
    };
    const std::vector<Step> steps = {
        pointAtSquare(3, 6), leftClick(), pointAtSquare(3, 4), rightClick(),  // d2-d4
        pointAtSquare(1, 0), leftClick(), pointAtSquare(2, 2), rightClick(),  // Nb8-c6
    };
    tap(141 + 60, 30 + 120, 80);
    tap(141 + 60, 30 + 80, 800);
    tap(141 + 20, 30, 80);
    // A finger dragged from a far square drops nothing on the way; held still at its end, it
    // drops there.
    finger("down", 141 + 120, 30 + 60);
    pause(80);
    for (int i = 1; i <= 4; ++i) {
        finger("move", 141 + 120 - 20 * i, 30 + 60 - 5 * i);
        pause(30);
    }
    finger("up", 141 + 40, 30 + 40);
    pause(200);
    tap(141 + 40, 30 + 40, 800);
    // Dragged off the board.
    finger("down", 300, 150);
    pause(50);
    finger("move", 306, 186);
    finger("up", 306, 186);
    pause(300);

    const RgbImage seen = game.capture();
    const std::optional<RgbImage> expected = headlessShot(dir(), scriptFor(steps), "touch");
    ASSERT_TRUE(expected);
    EXPECT_EQ(differences(seen, *expected, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "");
    EXPECT_EQ(differences(seen, *expected, 0, 8, 130, 199), "") << "the panel";
    game.key("Escape");
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << game.err();
    const std::optional<RgbImage> again = replayed(dir(), dir() / "session.script");
    ASSERT_TRUE(again);
    EXPECT_EQ(differencesBesideMarks(seen, *again, 8, 300, 180), "")
        << slurp(dir() / "session.script");
}

}  // namespace
}  // namespace gx::window_test
