// The settings file: what its lines set, what is refused and said, the text written back with
// every comment kept, the command line winning, and the file itself: written once a change has
// settled, atomically, and never when it was broken or unreadable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/input/pad_buttons.h"
#include "host/keys/key_bindings.h"
#include "host/options/settings.h"
#include "host/replay/journal.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace gx {
namespace {

namespace fs = std::filesystem;

// For command lines that must be accepted. EXPECT_EQ is used since ASSERT_EQ returns without a
// value and so cannot stand in a function that returns Options.
Options parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "gambolix");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Options o;
    std::string message;
    EXPECT_EQ(parseOptions(static_cast<int>(argv.size()), argv.data(), &o, &message),
              ParseOutcome::Run)
        << message;
    return o;
}

// The options a file's text and a command line give, in one line to compare.
std::string settingsOf(const std::string& text, std::vector<std::string> args = {}) {
    Options o = parsed(std::move(args));
    Settings::parse(text).applyTo(&o);
    const WindowSettings& w = o.window;
    std::ostringstream out;
    out << "scale " << w.scale << (w.aspect ? " 4:3" : " square") << (w.fullscreen ? " full" : "")
        << " size " << w.windowW << "x" << w.windowH;
    if (w.placed) out << " at " << w.placeX << "," << w.placeY;
    out << " volume " << w.volume << (w.mute ? " muted" : "")
        << (w.keyboardPointer ? " pointer" : "") << " shot "
        << (w.shotOfScreen ? "screen" : "picture") << "x" << w.shotScale << " kept "
        << o.keptJournals;
    if (!o.modDir.empty()) out << " mod " << o.modDir;
    return out.str();
}

// What settingsOf() gives for an empty text and no options; a row that expects this line shows
// that its text changed nothing.
const std::string kDefaults = "scale 0 4:3 size 0x0 volume 100 shot picturex1 kept 20";

TEST(SettingsRead, EachKeySetsItsSetting) {
    struct Case {
        const char* text;
        std::string settings;
    };
    const Case cases[] = {
        {"", kDefaults},
        {"# only a comment\n\n   \n", kDefaults},
        {"scale = 3\naspect = square\nfullscreen = yes\n",
         "scale 3 square full size 0x0 volume 100 shot picturex1 kept 20"},
        {"window-size = 1000x700\nwindow-place = -40,25\n",
         "scale 0 4:3 size 1000x700 at -40,25 volume 100 shot picturex1 kept 20"},
        {"window-place = centred\n", kDefaults},
        {"volume = 40\nmuted = on\nkeyboard-pointer = on\n",
         "scale 0 4:3 size 0x0 volume 40 muted pointer shot picturex1 kept 20"},
        {"volume = 65%\n", "scale 0 4:3 size 0x0 volume 65 shot picturex1 kept 20"},
        {"screenshot = screen\nshot-scale = 4\nkept-journals = 5\n",
         "scale 0 4:3 size 0x0 volume 100 shot screenx4 kept 5"},
        // Blanks around keys and values, a comment after a value, CR LF line ends, no last
        // newline.
        {"\t volume=30 # quiet at night\r\nscale   =  auto  \r\nmuted = no",
         "scale 0 4:3 size 0x0 volume 30 shot picturex1 kept 20"},
        // A # inside a value is part of it, and so refused.
        {"volume = 30#\n", kDefaults},
        {"mod = /srv/my knights # the new ones\n", kDefaults + " mod /srv/my knights"},
        {"mod = ~/knights\n", kDefaults + " mod /home/player/knights"},
        {"mod = none\n", kDefaults},
    };
    const char* home = std::getenv("HOME");
    const std::string homeWas = home ? home : "";
    ::setenv("HOME", "/home/player", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(settingsOf(c.text), c.settings);
    }
    if (home)
        ::setenv("HOME", homeWas.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(SettingsRead, BrokenLinesAreNamedAndCountForNothing) {
    struct Case {
        const char* text;
        int line;            // of the first problem
        const char* reason;  // what it says
        bool broken;         // the file is not written back
        std::string settings;
    };
    const Case cases[] = {
        {"volume = 50\nvolume 60\n", 2, "\"volume 60\" is no setting: a setting is key = value",
         true, "scale 0 4:3 size 0x0 volume 50 shot picturex1 kept 20"},
        {"volume = loud\nscale = 2\n", 1,
         "volume must be a whole number from 0 to 100, not \"loud\"", true,
         "scale 2 4:3 size 0x0 volume 100 shot picturex1 kept 20"},
        {"volume = 101\n", 1, "volume must be a whole number from 0 to 100, not \"101\"", true,
         kDefaults},
        {"scale = 17\n", 1, "scale must be auto or a whole number from 1 to 16, not \"17\"", true,
         kDefaults},
        {"window-size = 200x100\n", 1,
         "window-size must be a size WxH of at least 320x200, such as 960x720, not \"200x100\"",
         true, kDefaults},
        {"window-size = 960 x 720\n", 1,
         "window-size must be a size WxH of at least 320x200, such as 960x720, not \"960 x 720\"",
         true, kDefaults},
        {"window-place = left\n", 1,
         "window-place must be centred or a place X,Y on the desktop, such as 120,80, not \"left\"",
         true, kDefaults},
        {"fullscreen = maybe\n", 1, "fullscreen must be yes or no, not \"maybe\"", true, kDefaults},
        {"aspect = 16:9\n", 1, "aspect must be 4:3 or square, not \"16:9\"", true, kDefaults},
        {"screenshot = window\n", 1, "screenshot must be picture or screen, not \"window\"", true,
         kDefaults},
        {"kept-journals = 0\n", 1, "kept-journals must be a whole number from 1 to 1000, not \"0\"",
         true, kDefaults},
        // A mod's folder never hangs on the folder the game starts in.
        {"mod = knights\n", 1,
         "mod must be none or a folder, its absolute path or ~/ and its path in the home folder, "
         "not \"knights\"",
         true, kDefaults},
        // The first line counts; the second is a problem.
        {"volume = 20\nvolume = 80\n", 2, "volume is set on line 1 already", true,
         "scale 0 4:3 size 0x0 volume 20 shot picturex1 kept 20"},
        // A bad line's key is taken by it: a second line of that key counts for nothing too.
        {"volume = loud\nvolume = 80\n", 1,
         "volume must be a whole number from 0 to 100, not \"loud\"", true, kDefaults},
        {" = 5\n", 1, "a value without a key", true, kDefaults},
        // A key of another version is only said: the file is still written back.
        {"volumen = 20\nvolume = 30\n", 1,
         "unknown key \"volumen\" (gambolix --help lists the keys)", false,
         "scale 0 4:3 size 0x0 volume 30 shot picturex1 kept 20"},
        {"Volume = 30\n", 1, "unknown key \"Volume\"", false, kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Settings s = Settings::parse(c.text);
        ASSERT_FALSE(s.problems().empty());
        EXPECT_EQ(s.problems()[0].line, c.line);
        EXPECT_EQ(s.problems()[0].reason.rfind(c.reason, 0), 0u) << s.problems()[0].reason;
        EXPECT_EQ(s.broken(), c.broken);
        EXPECT_EQ(settingsOf(c.text), c.settings);
    }
}

// The window's keys and the pad's buttons a file gives, those that differ from the defaults, in
// one line to compare.
std::string keysOf(const std::string& text) {
    Options o = parsed({});
    Settings::parse(text).applyTo(&o);
    std::string out;
    const KeyBindings table;
    for (const KeyAction& a : keyActions())
        if (!(o.window.keys.binding(a.key) == table.binding(a.key)))
            out +=
                std::string(out.empty() ? "" : " ") + a.setting + " " + o.window.keys.name(a.key);
    for (const PadRoleInfo& r : padRoles())
        if (o.window.pad.button(r.role) != r.byDefault) {
            const auto b = o.window.pad.button(r.role);
            out += std::string(out.empty() ? "" : " ") + r.setting + " " +
                   (b ? padButtonName(*b) : "none");
        }
    return out;
}

// A key or a button of the player's for each of the window's own actions; one that another action
// has too (by its line or by default) is a problem, and the line counts for nothing.
TEST(SettingsRead, TheWindowsKeysAndThePadsButtons) {
    const struct {
        const char* text;
        std::string keys;
        const char* problem;  // the first, "" for none
    } cases[] = {
        {"key-help = F4\nkey-options = ctrl+o\nkey-mute = none\n",
         "key-help F4 key-options Ctrl+O key-mute none", ""},
        // The default's name keeps the table's rows (Alt+Enter and Alt+KeypadEnter both).
        {"key-fullscreen = Alt+Enter\n", "", ""},
        {"key-screenshot = shift+keypad+\n", "key-screenshot Shift+Keypad+", ""},
        {"pad-left-button = b\npad-right-button = a\npad-options = none\n",
         "pad-left-button b pad-right-button a pad-options none", ""},
        {"pad-help = LS\n", "pad-help leftstick", ""},
        {"key-help = F2\n", "", "key-help = F2: that is key-keyboard-pointer's key too by default"},
        {"key-undo = F8\nkey-redo = f8\n", "key-undo F8",
         "key-redo = f8: that is key-undo's key too on line 1"},
        {"pad-drop = a\n", "", "pad-drop = a: that is pad-left-button's button too by default"},
        {"key-help = Esc\n", "", "key-help must be none or a key's name"},
        {"key-help = Ctrl+\n", "", "key-help must be none or a key's name"},
        {"pad-help = lefttrigger\n", "", "pad-help must be none or a pad's button"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Settings s = Settings::parse(c.text);
        if (*c.problem == 0) {
            EXPECT_TRUE(s.problems().empty()) << s.problems()[0].reason;
        } else {
            ASSERT_FALSE(s.problems().empty());
            EXPECT_EQ(s.problems()[0].reason.rfind(c.problem, 0), 0u) << s.problems()[0].reason;
        }
        EXPECT_EQ(keysOf(c.text), c.keys);
    }
}

// Whatever the file holds reaches a message as plain text: a control, an 8-bit control (\x9B
// opens a terminal's command as ESC [ does) and any byte past ASCII, in keys and values alike.
TEST(SettingsRead, TextOfTheFileIsShownEscaped) {
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {std::string("volume = \x01\x7f\n", 12),
         "volume must be a whole number from 0 to 100, not \"\\x01\\x7F\""},
        {std::string("volume = 5\0 0\n", 14), "a NUL byte in the line"},
        {"volume = \x1b]0;T\a\n",
         "volume must be a whole number from 0 to 100, not \"\\x1B]0;T\\x07\""},
        {"volume = \x9b"
         "2J\n",
         "volume must be a whole number from 0 to 100, not \"\\x9B2J\""},
        {"muted = oui, s\xc3\xbbr\n", "muted must be yes or no, not \"oui, s\\xC3\\xBBr\""},
        {"\x1b[2Jvolume = 5\n", "unknown key \"\\x1B[2Jvolume\" (gambolix --help lists the keys)"},
        {"\x9bvolume = 5\n", "unknown key \"\\x9Bvolume\" (gambolix --help lists the keys)"},
        {"volum\xc3\xa9 = 5\n", "unknown key \"volum\\xC3\\xA9\" (gambolix --help lists the keys)"},
        {"\x9b"
         "2J\n",
         "\"\\x9B2J\" is no setting: a setting is key = value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const Settings s = Settings::parse(c.text);
        ASSERT_EQ(s.problems().size(), 1u);
        EXPECT_EQ(s.problems()[0].reason, c.reason);
    }
}

TEST(SettingsWrittenBack, EachValueOnItsOwnLineWithEveryCommentKept) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> set;
        const char* written;
    };
    const Case cases[] = {
        {"# mine\nvolume = 40   # at night\n\nscale = 3\n",
         {{"volume", "70"}},
         "# mine\nvolume = 70   # at night\n\nscale = 3\n"},
        // A key not in the file is added at its end, after an unknown key, which stays.
        {"old-key = 1\n# the end\n",
         {{"window-size", "1000x700"}, {"fullscreen", "yes"}},
         "old-key = 1\n# the end\nwindow-size = 1000x700\nfullscreen = yes\n"},
        // Set twice: the one line changes twice.
        {"", {{"window-place", "10,20"}, {"window-place", "30,40"}}, "window-place = 30,40\n"},
        // A value shorter, then longer: each time in the value's own place.
        {"volume = 100   # loud\n", {{"volume", "5"}, {"volume", "90"}}, "volume = 90   # loud\n"},
        // A last line without a newline keeps going without one; a line added after it ends
        // with its own, so that a line the player adds by hand later stays a line of its own.
        {"muted = no", {{"muted", "yes"}}, "muted = yes"},
        {"muted = no", {{"volume", "10"}}, "muted = no\nvolume = 10\n"},
        // CR LF lines keep their CR.
        {"volume = 40\r\nscale = 3\r\n", {{"volume", "50"}}, "volume = 50\r\nscale = 3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings s = Settings::parse(c.text);
        for (const auto& [key, value] : c.set) EXPECT_TRUE(s.set(key, value)) << key;
        EXPECT_EQ(s.text(), c.written);
        // What is written reads back as it was last set.
        const Settings again = Settings::parse(s.text());
        EXPECT_EQ(again.value(c.set.back().first), c.set.back().second);
    }
    Settings s = Settings::parse("volume = 40\n");
    EXPECT_FALSE(s.set("volume", "140"));
    EXPECT_FALSE(s.set("colour", "red"));
    EXPECT_EQ(s.text(), "volume = 40\n");
}

TEST(SettingsWrittenBack, ANewFileListsEveryKeyAndSetsNone) {
    const Settings s = Settings::parse(newSettingsText());
    EXPECT_TRUE(s.problems().empty());
    EXPECT_EQ(settingsOf(newSettingsText()), kDefaults);
    // Ties the text to settingKeys(): a key added there without its commented line in the new file
    // fails here.
    for (const std::string& key : settingKeys())
        EXPECT_NE(newSettingsText().find("# " + key + " = "), std::string::npos) << key;
}

TEST(SettingsAndTheCommandLine, TheCommandLineWins) {
    struct Case {
        std::vector<std::string> args;
        const char* text;
        std::string settings;
    };
    const std::string file =
        "scale = 4\naspect = square\nfullscreen = yes\nwindow-size = 1000x700\nvolume = 30\n"
        "muted = yes\nshot-scale = 3\nscreenshot = screen\n";
    const Case cases[] = {
        {{}, "", kDefaults},
        {{},
         file.c_str(),
         "scale 4 square full size 1000x700 volume 30 muted shot screenx3 kept 20"},
        // --scale wins over the remembered size too.
        {{"--scale", "2"},
         file.c_str(),
         "scale 2 square full size 0x0 volume 30 muted shot screenx3 kept 20"},
        {{"--aspect", "--windowed"},
         file.c_str(),
         "scale 4 4:3 size 1000x700 volume 30 muted shot screenx3 kept 20"},
        // A volume asked for is heard; --mute with it still mutes.
        {{"--volume", "80"},
         file.c_str(),
         "scale 4 square full size 1000x700 volume 80 shot screenx3 kept 20"},
        {{"--mute", "--volume", "80"},
         "",
         "scale 0 4:3 size 0x0 volume 80 muted shot picturex1 kept 20"},
        {{"--volume", "80", "--mute"},
         "",
         "scale 0 4:3 size 0x0 volume 80 muted shot picturex1 kept 20"},
        {{"--shot-scale", "2"},
         "screenshot = picture\nshot-scale = 5\n",
         "scale 0 4:3 size 0x0 volume 100 shot screenx2 kept 20"},
        {{"--keyboard-pointer"},
         "keyboard-pointer = off\n",
         "scale 0 4:3 size 0x0 volume 100 pointer shot picturex1 kept 20"},
        {{"--no-aspect", "--fullscreen"},
         "aspect = 4:3\nfullscreen = no\n",
         "scale 0 square full size 0x0 volume 100 shot picturex1 kept 20"},
        {{"--mod", "mine"}, "mod = /srv/knights\n", kDefaults + " mod mine"},
        {{"--no-mod"}, "mod = /srv/knights\n", kDefaults},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown + "| " + c.text);
        EXPECT_EQ(settingsOf(c.text, c.args), c.settings);
    }
}

// Each test gets a fresh fixture. Members are made in the order declared, dir out of scratch and
// file out of dir, so that order has to stay. The folder config/gambolix is just a path so far; a
// test that wants it there makes it.
class SettingsFileTest : public ::testing::Test {
  protected:
    const test::TempDir scratch;
    const fs::path dir = scratch.path() / "config/gambolix";
    const fs::path file = dir / "settings.conf";
    std::ostringstream said;
};

TEST_F(SettingsFileTest, AMissingFileIsWrittenOnceAChangeHasSettled) {
    SettingsFile settings(file.string(), said);
    EXPECT_TRUE(settings.writable());
    EXPECT_TRUE(settings.mayPrune());
    settings.flush(0, true);
    EXPECT_FALSE(fs::exists(file)) << "nothing changed, nothing written";
    constexpr uint64_t t = 10'000'000'000;
    settings.change("window-size", "700x500", t);
    settings.change("window-size", "800x600", t + 100'000'000);
    settings.flush(t + 100'000'000 + SettingsFile::kSettleNs - 1);
    EXPECT_FALSE(fs::exists(file)) << "written while the window was still being dragged";
    settings.flush(t + 100'000'000 + SettingsFile::kSettleNs);
    const std::string text = test::slurp(file);
    EXPECT_EQ(text, newSettingsText() + "window-size = 800x600\n");
    EXPECT_FALSE(settings.pending());
    EXPECT_EQ(said.str(), "");
    // The same value again writes nothing.
    fs::remove(file);
    settings.change("window-size", "800x600", t + 2'000'000'000);
    settings.flush(0, true);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SettingsFileTest, ABrokenFileIsNamedWithItsLinesAndLeftAsItIs) {
    fs::create_directories(dir);
    const std::string text = "# mine\nvolume = 30\nfullscreen = perhaps\nwhat = ever\n";
    test::spit(file, text);
    SettingsFile settings(file.string(), said);
    EXPECT_EQ(said.str(),
              "gambolix: " + file.string() +
                  ":3: fullscreen must be yes or no, not \"perhaps\"; the line counts "
                  "for nothing, and the window writes nothing back and removes no journal\n"
                  "gambolix: " +
                  file.string() +
                  ":4: unknown key \"what\" (gambolix --help lists the keys); ignored, and no "
                  "journal is removed while it stands\n");
    EXPECT_FALSE(settings.writable());
    EXPECT_FALSE(settings.mayPrune());
    Options o;
    settings.settings().applyTo(&o);
    EXPECT_EQ(o.window.volume, 30) << "the good lines still count";
    settings.change("volume", "90", 0);
    settings.flush(0, true);
    EXPECT_EQ(test::slurp(file), text);
    // A key mistyped alone: the file is still written back, but nothing is pruned, since the
    // line may have meant to keep more games.
    test::spit(file, "kept-journal = 500\n");
    std::ostringstream typo;
    const SettingsFile mistyped(file.string(), typo);
    EXPECT_TRUE(mistyped.writable());
    EXPECT_FALSE(mistyped.mayPrune()) << typo.str();
    // The file's own name is shown as any name from outside is.
    const fs::path odd = scratch.path() / "conf\x1b]0;T\a\x9b\xc3\xa9" / "settings.conf";
    fs::create_directories(odd.parent_path());
    test::spit(odd, "volume = 5\nvolume = 6\n");
    std::ostringstream oddSaid;
    const SettingsFile named(odd.string(), oddSaid);
    EXPECT_EQ(oddSaid.str(),
              "gambolix: " + scratch.path().string() +
                  "/conf\\x1B]0;T\\x07\\x9B\\xC3\\xA9/settings.conf:2: volume is set "
                  "on line 1 already; the line counts for nothing, and the window "
                  "writes nothing back and removes no journal\n");
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadGivesTheDefaults) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* said;
    };
    // Whatever stands there stays as it was.
    auto what = [](const fs::path& p) {
        return fs::is_regular_file(p) ? test::slurp(p) : fs::is_directory(p) ? "folder" : "other";
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "are no regular file"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "are no regular file"},
        {"too large", [](const fs::path& p) { test::spit(p, std::string(100 * 1024, '#')); },
         "more than a settings file holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make(file);
        const std::string before = what(file);
        said.str("");
        SettingsFile settings(file.string(), said);
        EXPECT_NE(said.str().find(c.said), std::string::npos) << said.str();
        EXPECT_NE(said.str().find("the defaults are used, the file is left as it is and no "
                                  "journal is removed"),
                  std::string::npos)
            << said.str();
        EXPECT_FALSE(settings.writable());
        EXPECT_FALSE(settings.mayPrune());
        settings.change("volume", "10", 0);
        settings.flush(0, true);
        EXPECT_EQ(what(file), before);
    }
}

// Another copy of the game, or the player's editor, wrote the file while this one ran: its lines
// are kept, with this session's changes over them; a line it broke stops the writing.
TEST_F(SettingsFileTest, WhatWasWrittenMeanwhileIsKept) {
    fs::create_directories(dir);
    test::spit(file, "# mine\nvolume = 30\n");
    SettingsFile settings(file.string(), said);
    test::spit(file, "# mine\nvolume = 30\nmuted = yes\n");
    settings.change("window-place", "10,20", 0);
    settings.flush(0, true);
    EXPECT_EQ(test::slurp(file), "# mine\nvolume = 30\nmuted = yes\nwindow-place = 10,20\n");
    EXPECT_EQ(said.str(), "");
    // Written back with the mode it had: a file kept private stays so.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    settings.change("window-place", "15,25", 0);
    settings.flush(0, true);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(said.str(), "");

    test::spit(file, "volume = loud\n");
    settings.change("window-place", "30,40", 0);
    settings.flush(0, true);
    EXPECT_EQ(test::slurp(file), "volume = loud\n");
    EXPECT_NE(said.str().find(file.string() + " hold a broken line now; the file is left as it is"),
              std::string::npos)
        << said.str();
}

// The settings file is written as every file the program writes: never where a journal is or
// would be, even through a link.
TEST_F(SettingsFileTest, NeverTakesAJournalsPlace) {
    const fs::path journals = scratch.path() / "state/gambolix";
    const fs::path journal = journals / "journal-2026-01-01-000000-1.script";
    fs::create_directories(journals);
    fs::create_directories(dir);
    fs::create_symlink(journal, file);
    guardJournals(journals.string());
    SettingsFile settings(file.string(), said);
    settings.change("volume", "40", 0);
    settings.flush(0, true);
    guardJournals("");
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(said.str(), "gambolix: the settings are not remembered: cannot write " +
                              file.string() + ": it is one of the journals\n");
}

TEST_F(SettingsFileTest, AWriteThatFailsIsSaidOnceAndLeavesTheOldFile) {
    fs::create_directories(dir);
    test::spit(file, "volume = 30\n");
    SettingsFile settings(file.string(), said);
    // The folder gone from under it, a file in its place (so that root fails too).
    fs::rename(dir, scratch.path() / "moved");
    test::spit(dir, "not a folder");
    settings.change("volume", "40", 0);
    settings.flush(0, true);
    // A second value, so that there is a change to write and a second failure, which must stay
    // silent.
    settings.change("volume", "50", 0);
    settings.flush(0, true);
    fs::remove(dir);
    fs::rename(scratch.path() / "moved", dir);
    EXPECT_EQ(test::slurp(file), "volume = 30\n");
    const std::string text = said.str();
    EXPECT_EQ(text.rfind("gambolix: the settings are not remembered: ", 0), 0u) << text;
    // The first newline is also the last character, so exactly one line was said for two failed
    // writes.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "said more than once:\n" << text;
}

}  // namespace
}  // namespace gx
