// The settings file through the real window: what the player changes (the size and place, full
// screen, the volume) is written back with the file's comments kept, and the next start opens as
// it was left; a broken file is named and left as it is. And the window's class, which the desktop
// entry names for a dock to group the window with its launcher.
#include "host/options/settings.h"
#include "support/picture_bytes.h"
#include "window/x_session.h"

namespace gx::window_test {
namespace {

using WindowSettingsFile = WindowTest;

// The value of `key` in the settings text, "" when no line sets it.
std::string valueOf(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    return {};
}

TEST_F(WindowSettingsFile, WhatThePlayerChangedIsThereAtTheNextStart) {
    const fs::path file = dir() / "config/gambolix/settings.conf";
    auto settled = [&](const std::string& key, const std::string& value) {
        return eventually([&] { return valueOf(slurp(file), key) == value; }, 5);
    };
    {
        GameWindow game = startGame({.scale = 0, .mute = false, .audioFile = dir() / "sound.raw"});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        EXPECT_EQ(shellOutput(x().env("xprop -id " + game.window() + " WM_CLASS")),
                  "WM_CLASS(STRING) = \"gambolix\", \"gambolix\"\n");
        // Only what the player changes is written: a start alone writes nothing.
        pause(SettingsFile::kSettleNs / 1'000'000 + 200);
        EXPECT_FALSE(fs::exists(file)) << slurp(file);
        game.xdotool("windowsize " + game.window() + " 700 500");
        game.xdotool("windowmove " + game.window() + " 50 60");
        EXPECT_TRUE(settled("window-size", "700x500")) << slurp(file);
        EXPECT_TRUE(settled("window-place", "50,60")) << slurp(file);
        game.key("alt+Return");
        game.key("F10");
        game.key("F10");
        game.key("F10");
        EXPECT_TRUE(settled("fullscreen", "yes")) << slurp(file);
        EXPECT_TRUE(settled("volume", "70")) << slurp(file);
        game.key("Escape");
        const Ending end = game.waitForEnd();
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.status, 0) << game.err();
        EXPECT_EQ(game.err(), "");
    }
    // The new file explains itself and sets only what changed; a note of the player's own goes in.
    std::string text = slurp(file);
    EXPECT_EQ(text.rfind("# Gambolix's settings", 0), 0u) << text;
    EXPECT_EQ(valueOf(text, "muted"), "") << "muting was never changed";
    EXPECT_EQ(valueOf(text, "scale"), "");
    test::spit(file, "# my own note\n" + text);

    GameWindow again = startGame({.scale = 0, .mute = false, .audioFile = dir() / "sound.raw"});
    ASSERT_TRUE(again.waitForWindow()) << again.err();
    pause(1000);
    EXPECT_EQ(again.geometry(), (GameWindow::Geometry{50, 60, 700, 500}));
    // It opened in full screen: Alt+Enter leaves it. (Under an X server without a window manager
    // full screen changes no geometry: the window stays as it was, and SDL, which took it for the
    // whole screen, draws for that.)
    again.key("alt+Return");
    EXPECT_TRUE(settled("fullscreen", "no")) << slurp(file);
    EXPECT_EQ(again.geometry(), (GameWindow::Geometry{50, 60, 700, 500}));
    // The volume went on from 70.
    again.key("F11");
    EXPECT_TRUE(settled("volume", "80")) << slurp(file);
    again.key("Escape");
    EXPECT_EQ(again.waitForEnd().status, 0) << again.err();
    text = slurp(file);
    EXPECT_EQ(text.rfind("# my own note\n# Gambolix's settings", 0), 0u) << text;
    EXPECT_EQ(text.find("volume = 70"), std::string::npos) << text;
    EXPECT_EQ(valueOf(text, "window-size"), "700x500");

    // The command line wins, and what it set is not written back.
    GameWindow scaled = startGame({.scale = 1, .mute = false, .audioFile = dir() / "sound.raw"});
    ASSERT_TRUE(scaled.waitForWindow()) << scaled.err();
    ASSERT_TRUE(scaled.waitForBoard());
    EXPECT_EQ(scaled.geometry(), (GameWindow::Geometry{50, 60, 320, 240}));
    scaled.key("Escape");
    EXPECT_EQ(scaled.waitForEnd().status, 0) << scaled.err();
    EXPECT_EQ(slurp(file), text);
}

// A broken file is never written over, and a kept number mistyped removes no game: 25 kept
// journals stay beside the new one, though the default keeps 20.
TEST_F(WindowSettingsFile, ABrokenFileIsNamedAndLeftAsItIsAndRemovesNoJournal) {
    const fs::path file = dir() / "config/gambolix/settings.conf";
    fs::create_directories(file.parent_path());
    const std::string text = "window-size = 640x480\nkept-journals = 500 games\n";
    test::spit(file, text);
    const fs::path journals = dir() / "state/gambolix";
    fs::create_directories(journals);
    for (int i = 10; i < 35; ++i)
        test::spit(journals / ("journal-2026-01-01-0000" + std::to_string(i) + "-1.script"),
                   "gap 0\nwait 1\nkey n\n# board 0 x\n");
    GameWindow game = startGame({.scale = 0, .mute = false, .audioFile = dir() / "sound.raw"});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    EXPECT_EQ(game.geometry().w, 640) << "the good line counts";
    game.xdotool("windowsize " + game.window() + " 700 500");
    game.key("F10");
    game.key("n");  // a new game: the session's journal begins
    pause(SettingsFile::kSettleNs / 1'000'000 + 300);
    // The pointer moved, so that Esc is taken after the key.
    game.xdotool("mousemove --window " + game.window() + " 20 20");
    game.xdotool("mousemove --window " + game.window() + " 30 30");
    game.key("Escape");
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    EXPECT_EQ(slurp(file), text);
    EXPECT_EQ(game.err(), "gambolix: " + file.string() +
                              ":2: kept-journals must be a whole number from 1 to 1000, not \"500 "
                              "games\"; the line counts for nothing, and the window writes nothing "
                              "back and removes no journal\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(journals), {}), 26);
}

// A mod the settings file names plays in the window, as --mod plays headless, and the one line
// says what it took; --no-mod plays the data set alone.
TEST_F(WindowSettingsFile, AModItNamesPlaysAndNoModLeavesItOut) {
    const fs::path mod = dir() / "my mod";
    fs::create_directories(mod);
    test::writePicture(mod, "knight11", test::recordOf(20, 20, 44));  // b1's knight, all yellow
    const fs::path file = dir() / "config/gambolix/settings.conf";
    fs::create_directories(file.parent_path());
    test::spit(file, "mod = " + mod.string() + "\n");
    const test::Outcome modded =
        test::runIn(dir(), "'" GX_GAME "' --headless --data '" GX_DATA_DIR "' --mod '" +
                               mod.string() + "' --shot modded.png");
    ASSERT_EQ(modded.status, 0) << modded.err;
    std::string error;
    const auto withMod = readPng((dir() / "modded.png").string(), &error);
    const auto alone = headlessShot(dir(), "", "alone");
    ASSERT_TRUE(withMod && alone) << error;
    ASSERT_NE(differences(*withMod, *alone, 131, 20, 290, 179), "");
    for (const bool noMod : {false, true}) {
        SCOPED_TRACE(noMod ? "--no-mod" : "the file's mod");
        GameWindow game = startGame(
            {.more = noMod ? std::vector<std::string>{"--no-mod"} : std::vector<std::string>{}});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        game.pointTo(306, 186);  // the arrow off the board
        pause(300);
        EXPECT_EQ(differences(game.capture(), noMod ? *alone : *withMod, 131, 20, 290, 179), "");
        game.key("Escape");
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
        EXPECT_EQ(game.err(),
                  noMod ? "" : "gambolix: from the mod " + mod.string() + ": knight11\n");
    }
    EXPECT_EQ(slurp(file), "mod = " + mod.string() + "\n") << "the window never writes a mod";
}

TEST_F(WindowSettingsFile, TheVolumeScalesTheSoundTheWindowPlays) {
    struct Level {
        std::vector<std::string> keys;
        int peak = 0;
    };
    Level levels[] = {{{}}, {{"F10", "F10", "F10", "F10", "F10"}}, {{"F9"}}};
    for (Level& l : levels) {
        const fs::path raw = dir() / "sound.raw";
        fs::remove(raw);
        fs::remove(dir() / "config/gambolix/settings.conf");  // each a first start at 100%
        {
            GameWindow game = startGame({.mute = false, .audioFile = raw});
            ASSERT_TRUE(game.waitForWindow()) << game.err();
            ASSERT_TRUE(game.waitForBoard());
            for (const std::string& k : l.keys) game.key(k);
            // Rook a1 to a3, through its own pawn: refused, with the tone.
            play(game, {pointAtSquare(0, 7), leftClick(), pointAtSquare(0, 5), rightClick()});
            pause(1200);
            game.close();
            EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
        }
        l.peak = peakOf(raw);
    }
    EXPECT_GT(levels[0].peak, 1000) << "no tone at 100%";
    EXPECT_NEAR(levels[1].peak, levels[0].peak / 2, 2) << "50% is half the level";
    EXPECT_EQ(levels[2].peak, 0) << "a sound while muted";
}

// Without a sound device the game plays silently and says so once, not at every unmute.
TEST_F(WindowSettingsFile, NoSoundDeviceIsSaidOnceASession) {
    // SDL's disk driver cannot open a file in a folder that is not there: no device.
    GameWindow game = startGame({.mute = false, .audioFile = dir() / "no folder/sound.raw"});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    for (const char* k : {"F9", "F9", "F9", "F11", "F9", "F9"}) game.key(k);
    game.key("Escape");
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    const std::string err = game.err();
    EXPECT_EQ(err.rfind("gambolix: no sound device (", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

}  // namespace
}  // namespace gx::window_test
