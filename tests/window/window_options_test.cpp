// The options screen in the real window: each setting changed by keys is at once the window's and
// written to settings.conf; the screen is drawn over the picture alone, never into a screenshot or
// the recording, and the game gets none of its keys.
#include <functional>

#include "host/options/settings.h"
#include "support/help_reading.h"
#include "window/x_session.h"

namespace gx::window_test {
namespace {

using WindowOptions = WindowTest;

constexpr int kBoardX0 = 131, kBoardY0 = 20, kBoardX1 = 290, kBoardY1 = 179;

std::string valueOf(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    return {};
}

// The help's paper shows in the margin right of its text, where the game's screen is black.
bool pageShows(const RgbImage& seen) {
    const size_t at = (100 * 320 + 316) * 3;
    return seen.rgb[at] == 12 && seen.rgb[at + 1] == 16 && seen.rgb[at + 2] == 40;
}

TEST_F(WindowOptions, EachSettingChangedByKeysIsTheWindowsAtOnceAndWritten) {
    const fs::path file = dir() / "config/gambolix/settings.conf";
    const std::optional<RgbImage> start = headlessShot(dir(), "", "start");
    ASSERT_TRUE(start);
    GameWindow game = startGame(
        {.scale = 0, .mute = false, .record = "session.script", .audioFile = dir() / "sound.raw"});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    game.key("F3");
    ASSERT_TRUE(pageShows(game.capture())) << "F3 showed no options";

    // F12's picture now, over the options screen, which it never holds.
    auto shot = [&]() -> std::optional<RgbImage> {
        const std::vector<fs::path> before = screenshots(dir());
        game.key("F12", 300);
        return newScreenshot(dir(), before);
    };
    auto shotIs = [&](int w, int h) {
        const std::optional<RgbImage> s = shot();
        if (!s) return ::testing::AssertionFailure() << "no screenshot";
        if (s->width != w || s->height != h)
            return ::testing::AssertionFailure() << "a shot of " << s->width << "x" << s->height;
        return ::testing::AssertionSuccess();
    };
    const struct {
        const char* keys;  // pressed in the options screen, from the row before
        const char* setting;
        const char* value;  // as settings.conf has it after
        std::function<::testing::AssertionResult()> window;
    } rows[] = {
        {"Right Right", "scale", "2",
         [&] {
             const GameWindow::Geometry g = game.geometry();
             if (g.w == 640 && g.h == 480 && shotIs(640, 480)) return ::testing::AssertionSuccess();
             return ::testing::AssertionFailure() << g.w << "x" << g.h;
         }},
        {"Down Right", "aspect", "square", [&] { return shotIs(640, 400); }},
        {"Down Down Left Left", "volume", "80", [&] { return ::testing::AssertionSuccess(); }},
        // Muted: rook a1 to a3, through its own pawn, is refused without its tone (the sound
        // is read once the game has ended). The options screen put away for the move, and
        // back where it was.
        {"Down space", "muted", "yes",
         [&] {
             game.key("Escape");
             // The square picture twice the screen, between bars 40 rows high.
             for (const auto& [row, button] : {std::pair{7, 1}, std::pair{5, 3}}) {
                 game.xdotool("mousemove --window " + game.window() + " 282 " +
                              std::to_string(40 + 2 * (30 + 20 * row)));
                 game.xdotool("mousemove_relative 1 1");
                 game.click(button);
             }
             pause(1200);
             game.key("F3");
             return ::testing::AssertionSuccess();
         }},
        {"Down Right", "keyboard-pointer", "on",
         [&] {
             const std::string title =
                 shellOutput(x().env("xdotool getwindowname " + game.window()));
             if (title == "Gambolix - keyboard pointer on (F2)\n")
                 return ::testing::AssertionSuccess();
             return ::testing::AssertionFailure() << title;
         }},
        {"Down Return", "screenshot", "screen",
         [&] {
             const std::optional<RgbImage> s = shot();
             if (!s) return ::testing::AssertionFailure() << "no screenshot";
             const std::string d = differences(*s, *start, kBoardX0, kBoardY0, kBoardX1, kBoardY1);
             if (d.empty()) return ::testing::AssertionSuccess();
             return ::testing::AssertionFailure() << "the shot is not the board: " << d;
         }},
        {"Down Left", "kept-journals", "10", [&] { return ::testing::AssertionSuccess(); }},
        // Without a window manager full screen changes no geometry the test could see (and
        // leaves the picture laid out for the whole screen: the last of the window's checks).
        {"Up Up Up Up Up Return", "fullscreen", "yes",
         [&] { return ::testing::AssertionSuccess(); }},
        {"Return", "fullscreen", "no", [&] { return ::testing::AssertionSuccess(); }},
        // The keys' page: the help on F4.
        {"Tab Return F4", "key-help", "F4", [&] { return ::testing::AssertionSuccess(); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.setting) + " by " + r.keys);
        game.key("--delay 80 " + std::string(r.keys), 300);
        EXPECT_TRUE(eventually([&] { return valueOf(slurp(file), r.setting) == r.value; }, 5))
            << slurp(file);
        EXPECT_TRUE(r.window());
    }
    EXPECT_TRUE(pageShows(game.capture())) << "the options screen went away";

    // Esc puts it away, and the game had none of its keys; the help is on F4 now, not on F1.
    game.key("Escape");
    EXPECT_FALSE(pageShows(game.capture()));
    game.key("F1");
    EXPECT_FALSE(pageShows(game.capture())) << "F1 is the game's key now";
    game.key("F4");
    EXPECT_TRUE(pageShows(game.capture())) << "F4 showed no help";
    game.key("Escape");
    // The pointer moved, so that Esc is taken after the game's F1.
    game.xdotool("mousemove --window " + game.window() + " 20 20");
    game.xdotool("mousemove --window " + game.window() + " 30 30");
    game.key("Escape");
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0) << game.err();
    EXPECT_EQ(peakOf(dir() / "sound.raw"), 0) << "a sound while muted";
    std::istringstream said(game.err());
    for (std::string line; std::getline(said, line);)
        EXPECT_EQ(line.rfind("gambolix: screenshot ", 0), 0u) << line;

    const std::string recorded = slurp(dir() / "session.script");
    for (const char* key : {"key Right", "key Left", "key Tab", "key F4", "key Enter"})
        EXPECT_EQ(recorded.find(key), std::string::npos) << key << " recorded:\n" << recorded;
    EXPECT_EQ(recorded.find("key Esc"), recorded.rfind("key Esc")) << recorded;

    // The next start opens as the options left it.
    const std::string text = slurp(file);
    EXPECT_EQ(text.rfind("# Gambolix's settings", 0), 0u) << text;
    GameWindow again = startGame({.scale = 0, .mute = false, .audioFile = dir() / "sound.raw"});
    ASSERT_TRUE(again.waitForWindow()) << again.err();
    pause(1000);
    EXPECT_EQ(again.geometry().w, 640);
    EXPECT_EQ(again.geometry().h, 400) << "square pixels, twice the screen";
    EXPECT_EQ(shellOutput(x().env("xdotool getwindowname " + again.window())),
              "Gambolix - keyboard pointer on (F2)\n");
    again.key("Escape");
    EXPECT_EQ(again.waitForEnd().status, 0) << again.err();
}

}  // namespace
}  // namespace gx::window_test
