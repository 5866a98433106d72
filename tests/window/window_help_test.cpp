// The help overlay in the real window: shown by itself at the first start only, brought back
// with F1, put away by any key, which the game never gets; and F12's screenshots and --record
// never see it.
#include <algorithm>
#include <tuple>

#include "host/overlay/help_overlay.h"
#include "support/help_reading.h"
#include "window/x_session.h"

namespace gx::window_test {
namespace {

using WindowHelp = WindowTest;

constexpr int kBoardX0 = 131, kBoardY0 = 20, kBoardX1 = 290, kBoardY1 = 179;

// The help's paper shows right of its text, where the game's screen is black: above the margin
// the window's marks stand in, whose boxes are of that paper too.
bool helpShows(const RgbImage& seen) {
    const size_t at = (16 * 320 + 316) * 3;
    return seen.rgb[at] == 12 && seen.rgb[at + 1] == 16 && seen.rgb[at + 2] == 40;
}

TEST_F(WindowHelp, ShownOnceAndNeverInScreenshotsRecordingsOrTheGamesKeys) {
    const fs::path shots = dir() / "shots";
    fs::create_directories(shots);
    const std::optional<RgbImage> start = headlessShot(dir(), "", "start");
    const std::vector<Step> opening = {pointAtSquare(4, 6), leftClick(), pointAtSquare(4, 4),
                                       rightClick(), pointAt(306, 186)};
    const std::optional<RgbImage> afterOpening = headlessShot(dir(), scriptFor(opening), "opening");
    ASSERT_TRUE(start && afterOpening);
    {
        GameWindow game = startGame({.in = shots,
                                     .scale = 2,
                                     .aspect = false,
                                     .record = "session.script",
                                     .shotScale = 1,
                                     .firstStart = true});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        bool shown = false;
        for (int i = 0; i < 100 && !shown; ++i) {
            shown = helpShows(game.capture());
            if (!shown) pause(50);
        }
        ASSERT_TRUE(shown) << "no help at the first start";
        EXPECT_TRUE(fs::is_regular_file(shots / "config/gambolix/seen-help"));
        // F12 keeps the game's frame alone, and leaves the help where it is: once the slide-in
        // has run to its end under the help, the shot is the start position's.
        std::vector<fs::path> before;
        std::optional<RgbImage> shot;
        std::string startDiff = "no screenshot";
        for (int i = 0; i < 30 && !startDiff.empty(); ++i) {
            before = screenshots(shots);
            game.key("F12", 300);
            shot = newScreenshot(shots, before);
            ASSERT_TRUE(shot);
            startDiff = differences(*shot, *start, 0, 0, 319, 199);
        }
        EXPECT_EQ(startDiff, "");
        EXPECT_TRUE(helpShows(game.capture()));

        // Any key puts it away, and goes no further; F1 brings it back, Esc puts it away again.
        game.key("x");
        EXPECT_FALSE(helpShows(game.capture()));
        game.key("F1");
        EXPECT_TRUE(helpShows(game.capture()));
        // The sound keys work under it, as F12 does.
        game.key("F9");
        game.key("F10");
        EXPECT_TRUE(helpShows(game.capture())) << "a sound key put the help away";
        game.key("Escape");
        EXPECT_FALSE(helpShows(game.capture()));

        // A move, the pointer moved on (so that the game would take a key), the help again.
        play(game, opening);
        game.key("F1");
        ASSERT_TRUE(helpShows(game.capture()));
        before = screenshots(shots);
        game.key("F12", 300);
        shot = newScreenshot(shots, before);
        ASSERT_TRUE(shot);
        EXPECT_EQ(differences(*shot, *afterOpening, 0, 0, 319, 199), "");
        // "n" would start a new game; it only puts the help away.
        game.key("n", 500);
        const RgbImage seen = game.capture();
        EXPECT_FALSE(helpShows(seen));
        EXPECT_EQ(differences(seen, *afterOpening, kBoardX0, kBoardY0, kBoardX1, kBoardY1), "")
            << "the key went to the game";

        game.key("Escape");
        const Ending end = game.waitForEnd();
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.status, 0) << game.err();
    }
    const std::string recorded = slurp(shots / "session.script");
    for (const char* key : {"key x", "key n", "key F1", "key F12"})
        EXPECT_EQ(recorded.find(key), std::string::npos) << key << " recorded:\n" << recorded;
    EXPECT_EQ(recorded.find("key Esc"), recorded.rfind("key Esc")) << "one Esc, the last";
    const fs::path replayShot = dir() / "replayed.png";
    ASSERT_EQ(shell("'" GX_GAME "' --headless --data '" GX_DATA_DIR "' --script '" +
                    (shots / "session.script").string() + "' --shot '" + replayShot.string() +
                    "' >/dev/null 2>&1"),
              0);
    std::string error;
    const std::optional<RgbImage> replayed = readPng(replayShot.string(), &error);
    ASSERT_TRUE(replayed) << error;
    EXPECT_EQ(differences(*replayed, *afterOpening, 0, 8, 319, 199), "") << recorded;

    // The next start goes straight to the game.
    GameWindow again = startGame({.in = shots, .scale = 2, .aspect = false, .firstStart = true});
    ASSERT_TRUE(again.waitForWindow()) << again.err();
    ASSERT_TRUE(again.waitForBoard()) << "the help came again";
    EXPECT_FALSE(helpShows(again.capture()));
    again.key("Escape");
    EXPECT_EQ(again.waitForEnd().status, 0) << again.err();
}

// The page at each scale from 1 to 5, 4:3 and square, read back from the window: every line whole
// with its gap and margins, every control's label there, and the window's own edge rows paper.
class WindowHelpPage : public WindowTest,
                       public ::testing::WithParamInterface<std::tuple<int, bool>> {
  protected:
    // Room for the 1600x1200 window of scale 5 in 4:3.
    WindowHelpPage() { screen_ = "1920x1280x24"; }
};

TEST_P(WindowHelpPage, IsWholeAtEveryScale) {
    const auto [scale, aspect] = GetParam();
    GameWindow game = startGame({.scale = scale, .aspect = aspect, .firstStart = true});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(eventually([&] { return helpShows(game.capture()); })) << "no help";
    pause(200);
    test::expectAWholeHelpPage(game.capture());
    // The window's own pixels: as large as the scale says, its last row and column the page's
    // paper, so nothing of a line stands at or past an edge.
    const fs::path raw = dir() / "raw.png";
    ASSERT_EQ(shell(x().env("import -window " + game.window() + " png:'" + raw.string() + "'")), 0);
    std::string error;
    const std::optional<RgbImage> seen = readPng(raw.string(), &error);
    ASSERT_TRUE(seen) << error;
    ASSERT_EQ(seen->width, 320 * scale);
    ASSERT_EQ(seen->height, (aspect ? 240 : 200) * scale);
    int edge = 0;
    auto paper = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * seen->width + x) * 3;
        return seen->rgb[i] == kHelpPaper.r && seen->rgb[i + 1] == kHelpPaper.g &&
               seen->rgb[i + 2] == kHelpPaper.b;
    };
    for (int x = 0; x < seen->width; ++x) edge += !paper(x, 0) + !paper(x, seen->height - 1);
    for (int y = 0; y < seen->height; ++y) edge += !paper(0, y) + !paper(seen->width - 1, y);
    EXPECT_EQ(edge, 0) << "pixels at the window's edge that are not the page's paper";
    game.close();
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowHelpPage,
                         ::testing::Combine(::testing::Range(1, 6), ::testing::Bool()),
                         [](const auto& info) {
                             return "Scale" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "Aspect43" : "Square");
                         });

}  // namespace
}  // namespace gx::window_test
