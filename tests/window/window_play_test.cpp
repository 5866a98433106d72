// The game played in its real window: the pointer moved and clicked on the scaled picture, the
// result read back from captures of the window, the F12 screenshot and a recorded session
// replayed without a window, each against the headless program given the same inputs.
#include <sys/time.h>

#include <algorithm>
#include <cctype>

#include "host/overlay/indicators.h"
#include "host/picture/screenshot.h"
#include "window/x_session.h"

namespace gx::window_test {
namespace {

using WindowPlay = WindowTest;
using WindowScreenshot = WindowTest;
using WindowRecord = WindowTest;

// The board, the title line and the text rows below the title, in picture pixels.
constexpr int kBoardX0 = 131, kBoardY0 = 20, kBoardX1 = 290, kBoardY1 = 179;
constexpr int kTitleX0 = 112, kTitleX1 = 311, kTitleY1 = 7;

// Somewhere off the board, the panel and the title, where the drawn pointer hides nothing
// compared.
Step parkPointer() {
    return pointAt(306, 186);
}

// Waits until the wall clock is just past a half second: the title's clock text rounds to the
// nearest second, so a message shown now stays for most of a second.
void waitForHalfSecond() {
    for (;;) {
        timeval tv{};
        ::gettimeofday(&tv, nullptr);
        if (tv.tv_usec >= 500'000 && tv.tv_usec < 560'000) return;
        pause(5);
    }
}

long roundedSecond() {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    return tv.tv_sec + (tv.tv_usec >= 500'000 ? 1 : 0);
}

TEST_F(WindowPlay, ClicksOnTheStretchedPictureMoveAndAreRefused) {
    // The 4:3 picture three times: each picture row is 3.6 window rows, so a pointer mapped
    // wrongly lands on the wrong square.
    GameWindow game = startGame({.scale = 3, .aspect = true});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());

    const std::vector<Step> legal = {
        pointAtSquare(4, 6), leftClick(), pointAtSquare(4, 4), rightClick(),  // pawn e2-e4
        pointAtSquare(6, 7), leftClick(), pointAtSquare(5, 5), rightClick(),  // knight g1-f3
    };
    // The rook's way up its file is blocked by its own pawn.
    const std::vector<Step> refused = {pointAtSquare(0, 7), leftClick(), pointAtSquare(0, 5)};

    // The headless program given the same inputs. Its clock moves 10 ms a poll and every
    // command comes 20 polls after the one before, so a wait puts the refused button's going
    // down at a tenth past a second, and the shot one poll later shows the message.
    std::vector<Step> all = legal;
    all.insert(all.end(), refused.begin(), refused.end());
    const std::string before = scriptFor(all);
    const int commands = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    const int pollsAtDown = 20 * (commands + 1);
    const int align = (110 - pollsAtDown % 100) % 100;
    const std::string script = before + "wait " + std::to_string(align) +
                               "\ndown right\ngap 1\nshot " + (dir() / "expected.png").string() +
                               "\ngap 20\nup\n";
    ASSERT_TRUE(headlessShot(dir(), script, "headless"));
    std::string error;
    const std::optional<RgbImage> expected = readPng((dir() / "expected.png").string(), &error);
    ASSERT_TRUE(expected) << error;

    play(game, legal);
    play(game, refused);
    // The refusal's message times out once the clock's second has changed: the click comes
    // just after a half second, and is made again should the capture come too late.
    std::string titleDiff = "never captured";
    for (int attempt = 0; attempt < 3 && !titleDiff.empty(); ++attempt) {
        if (attempt > 0) {
            game.pointTo(141, 150);  // the pointer moves between two refusals
            game.pointTo(141, 130);
        }
        waitForHalfSecond();
        const long second = roundedSecond();
        game.click(3);
        game.pointTo(parkPointer().x, parkPointer().y);
        const RgbImage seen = game.capture();
        EXPECT_EQ(differences(seen, *expected, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "")
            << "the board in the window";
        titleDiff = differences(seen, *expected, kTitleX0, 0, kTitleX1, kTitleY1);
        if (!titleDiff.empty() && roundedSecond() == second) break;  // a real difference
    }
    EXPECT_EQ(titleDiff, "") << "the refusal's message in the title line";

    game.key("Escape");
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << game.err();
}

// Whether a file name is a screenshot's: gambolix-YYYY-MM-DD-HHMMSS.png, maybe with -N.
bool isScreenshotName(const std::string& name) {
    const std::string form = "gambolix-dddd-dd-dd-dddddd";
    if (name.size() < form.size() + 4 || name.substr(name.size() - 4) != ".png") return false;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i]))
                           : name[i] != form[i])
            return false;
    const std::string rest = name.substr(form.size(), name.size() - 4 - form.size());
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                            std::all_of(rest.begin() + 1, rest.end(), ::isdigit));
}

std::vector<fs::path> screenshotsIn(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (isScreenshotName(e.path().filename().string())) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

// F12 saves the picture the player saw, at the window's size: with square pixels at scale 2 each
// pixel of the headless frame a 2x2 square.
TEST_F(WindowScreenshot, F12WritesTheFrameTheHeadlessShotShows) {
    const fs::path shots = dir() / "shots";
    fs::create_directories(shots);
    {
        // Started in `shots`, playing the data folder: the screenshots go where it started.
        GameWindow game = startGame({.in = shots, .scale = 2, .aspect = false});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        const std::vector<Step> steps = {
            pointAtSquare(3, 6), leftClick(), pointAtSquare(3, 4), rightClick(),  // d2-d4
            pointAtSquare(1, 0), leftClick(), pointAtSquare(2, 2), rightClick(),  // b8-c6
            pointAtSquare(2, 2), leftClick(),  // the knight picked up: the panel names it
            parkPointer()};
        play(game, steps);
        // The pointer swept over the board and parked: it leaves no trace behind.
        for (int i = 0; i <= 40; ++i)
            game.xdotool("mousemove --window " + game.window() + " " +
                             std::to_string(game.windowX(131 + 4 * i)) + " " +
                             std::to_string(game.windowY(20 + 4 * i)),
                         5);
        game.pointTo(parkPointer().x, parkPointer().y);
        const RgbImage seen = game.capture();
        // Twice: the second in the same second gets a name of its own.
        game.key("F12", 50);
        game.key("F12", 300);
        const std::optional<RgbImage> expected = headlessShot(dir(), scriptFor(steps), "headless");
        ASSERT_TRUE(expected);

        // Everything but the arrow, whose tip is at the parked place.
        EXPECT_EQ(differencesBesideMarks(seen, *expected, 0, 319, parkPointer().y - 1), "");
        EXPECT_EQ(differencesBesideMarks(seen, *expected, 0, parkPointer().x - 1, 199), "");

        std::vector<fs::path> found;
        eventually([&] {
            found = screenshotsIn(shots);
            return found.size() >= 2 && allWritten(found);
        });
        ASSERT_EQ(found.size(), 2u) << game.err();
        for (const fs::path& p : found) {
            std::string error;
            const std::optional<RgbImage> shot = readPng(p.string(), &error);
            ASSERT_TRUE(shot) << error;
            EXPECT_EQ(shot->width, 640);
            EXPECT_EQ(shot->height, 400);
            EXPECT_EQ(differences(*shot, scaleImage(*expected, 2), 0, 0, 639, 399), "")
                << p.filename();
        }
        game.key("Escape");
        const Ending end = game.waitForEnd();
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.status, 0) << game.err();
    }
}

// In 4:3 the file holds the window's own pixels: the picture as the window scaled it, without
// the pointer or the window's marks.
TEST_F(WindowScreenshot, F12WritesWhatTheWindowShowedIn43) {
    GameWindow game = startGame({.scale = 2, .aspect = true, .more = {"--keyboard-pointer"}});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    game.pointTo(parkPointer().x, parkPointer().y);
    const fs::path seenFile = dir() / "seen.png";
    ASSERT_EQ(
        shell(x().env("import -window " + game.window() + " png:'" + seenFile.string() + "'")), 0);
    game.key("F12", 300);
    std::vector<fs::path> found;
    eventually([&] {
        found = screenshotsIn(dir());
        return !found.empty() && allWritten(found);
    });
    ASSERT_EQ(found.size(), 1u) << game.err();
    std::string error;
    const std::optional<RgbImage> shot = readPng(found[0].string(), &error);
    const std::optional<RgbImage> seen = readPng(seenFile.string(), &error);
    ASSERT_TRUE(shot && seen) << error;
    ASSERT_EQ(shot->width, 640);
    ASSERT_EQ(shot->height, 480);
    // Everything left of the margin, where the window's keyboard pointer mark and the parked
    // arrow stand: those are the window's, not the game's.
    const int margin = 2 * kIndicatorLeft, arrowY = game.windowY(parkPointer().y) - 1;
    EXPECT_EQ(differences(*shot, *seen, 0, 0, margin - 1, 479), "");
    EXPECT_NE(differences(*shot, *seen, margin, 48, 639, arrowY - 1), "")
        << "no keyboard pointer mark in the window";
    // In the file the margin holds the game's black alone, below its title line.
    const RgbImage black{640, 480, std::vector<uint8_t>(640 * 480 * 3, 0)};
    EXPECT_EQ(differences(*shot, black, margin, 24, 639, 479), "");
    game.key("Escape");
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
}

TEST_F(WindowScreenshot, ShotScaleMakesEachPixelASquare) {
    GameWindow game = startGame({.scale = 1, .aspect = true, .shotScale = 3});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    game.pointTo(parkPointer().x, parkPointer().y);
    game.key("F12", 300);
    const std::optional<RgbImage> expected = headlessShot(dir(), "", "headless");
    ASSERT_TRUE(expected);
    std::vector<fs::path> found;
    eventually([&] {
        found = screenshotsIn(dir());
        return !found.empty() && allWritten(found);
    });
    ASSERT_EQ(found.size(), 1u) << game.err();
    std::string error;
    const std::optional<RgbImage> shot = readPng(found[0].string(), &error);
    ASSERT_TRUE(shot) << error;
    EXPECT_EQ(differences(*shot, scaleImage(*expected, 3), 0, 0, 959, 599), "");
    game.key("Escape");
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
}

TEST_F(WindowRecord, ARecordedSessionReplaysToTheSameBoard) {
    // A layout with a key of its own for "ä": xdotool would otherwise map a spare key for it and
    // undo that at once, and a busy window that reads the press after the undo gets no character.
    ASSERT_EQ(shell(x().env("setxkbmap -layout de")), 0);
    const fs::path record = dir() / "session.script";
    GameWindow game =
        startGame({.scale = 2, .aspect = true, .record = "session.script", .shotScale = 1});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    play(game, {
                   pointAtSquare(4, 6),
                   leftClick(),
                   pointAtSquare(4, 4),
                   rightClick(),  // e2-e4
                   pointAtSquare(4, 1),
                   leftClick(),
                   pointAtSquare(4, 3),
                   rightClick(),  // e7-e5
                   pointAtSquare(0, 7),
                   leftClick(),
                   pointAtSquare(0, 4),
                   rightClick(),  // refused
                   pointAtSquare(5, 7),
                   leftClick(),
                   pointAtSquare(2, 4),
                   rightClick(),  // Bf1-c4
                   // The keyboard: the knight b8 picked up with "5" and put on d4 with Enter,
                   // unjudged; each key after the pointer has moved.
                   pointAtSquare(1, 0),
                   pressKey("5", "5"),
                   pointAtSquare(3, 4),
                   pressKey("Return", "Enter"),
                   // A key the program gets but has no command for, and one with a character
                   // beyond ASCII, typed through the window's text input.
                   pointAtSquare(3, 5),
                   pressKey("x", "x"),
                   pointAtSquare(3, 6),
                   pressKey("adiaeresis", "U+00E4"),
                   // A pawn caught up and dragged: down on d7, let go over d5.
                   pointAtSquare(3, 1),
               });
    game.press(1);
    game.pointTo(141 + 60, 30 + 60);
    game.xdotool("mouseup 1");
    game.pointTo(parkPointer().x, parkPointer().y);
    game.key("F12", 300);
    game.key("Escape");
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    ASSERT_EQ(end.status, 0) << game.err();

    const std::string recorded = slurp(record);
    EXPECT_EQ(recorded.find("gap 0\n"), recorded.find("gap")) << recorded;
    EXPECT_NE(recorded.find("key U+00E4\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("key Esc\n"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("key F12"), std::string::npos) << "F12 is the window's own key";

    std::vector<fs::path> found;
    eventually([&] {
        found = screenshotsIn(dir());
        return !found.empty() && allWritten(found);
    });
    ASSERT_EQ(found.size(), 1u) << game.err();
    std::string error;
    const std::optional<RgbImage> seen = readPng(found[0].string(), &error);
    ASSERT_TRUE(seen) << error;

    const fs::path end_png = dir() / "replayed.png";
    ASSERT_EQ(shell("'" GX_GAME "' --headless --data '" GX_DATA_DIR "' --script '" +
                    record.string() + "' --shot '" + end_png.string() + "' >/dev/null 2>&1"),
              0);
    const std::optional<RgbImage> replayed = readPng(end_png.string(), &error);
    ASSERT_TRUE(replayed) << error;
    // Everything but the title line, whose messages are timed by the clock.
    EXPECT_EQ(differences(*seen, *replayed, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "")
        << "the board\n"
        << recorded;
    EXPECT_EQ(differences(*seen, *replayed, 0, 8, 319, 199), "") << "below the title";
}

}  // namespace
}  // namespace gx::window_test
