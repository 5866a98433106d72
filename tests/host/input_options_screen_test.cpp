// The options screen, pressed as a player would: each setting changed by keys, the window's keys
// given another key (that key's action taking the one it had), the pad's roles other buttons, and
// the settings each press writes.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "host/input/options_screen.h"

namespace gx {
namespace {

constexpr int kKeyO = 18;  // the HID usage of the letter

// Usage, modifiers, letter, in that order, while screen.key takes the letter before the modifiers.
// The defaults let a key that types nothing be written as Key{hid::kDown}; only Ctrl+O needs all
// three.
struct Key {
    int usage;
    int mods = 0;
    char letter = 0;
};
using Press = std::variant<Key, PadButton>;

// What a row of the page shows: its label and value, as drawn.
std::string rowText(const OptionsLine& line) {
    std::string text;
    // The arrows around a value are parts of their own and are dropped, so a row of "Volume", "<",
    // "90%", ">" reads "Volume 90%" whether or not its arrows are drawn.
    for (const PageLine::Part& p : line.parts)
        if (p.text != "<" && p.text != ">") text += (text.empty() ? "" : " ") + p.text;
    return text;
}

// The changes and the closing are gathered over the whole run; the other fields are read once,
// after the last press.
struct Played {
    std::vector<std::string> written;  // "setting = value", in order
    bool closed = false;
    bool asking = false;  // for a key or a button, at the end
    OptionValues values;
    std::vector<OptionsLine> lines;
};

// Every run has a new screen, so presses count from the first page and row. The values are a copy
// the screen itself changes: nothing here applies an OptionChange, so the rows read at the end
// show the new settings only if the screen stored them as well as reporting them.
Played play(const std::vector<Press>& presses, OptionValues values = {}) {
    OptionsScreen screen;
    screen.show(true);
    Played p;
    for (const Press& press : presses) {
        OptionsScreen::Outcome out;
        // The key's action is looked up at each press in the values as the earlier presses left
        // them, so a key given away during the run already acts by its new binding.
        if (const Key* k = std::get_if<Key>(&press))
            out = screen.key(k->usage, k->letter, k->mods,
                             values.keys.keyFor(k->usage, k->letter, k->mods, true), values);
        else
            out = screen.padButton(std::get<PadButton>(press), values);
        // One press can write two settings: the row's own first, then that of the action which
        // lost its key or button.
        for (const OptionChange& c : out.changes) p.written.push_back(c.setting + " = " + c.value);
        // Once set it stays set, and the presses after a close are still played.
        p.closed = p.closed || out.close;
    }
    p.asking = screen.asking();
    p.values = values;
    p.lines = screen.lines(values);
    return p;
}

TEST(OptionsScreen, EachSettingChangedByKeysIsWrittenAsTheFileHasIt) {
    const Key down{hid::kDown}, left{hid::kLeft}, right{hid::kRight}, enter{hid::kReturn},
        space{hid::kSpace}, back{hid::kBackspace};
    const struct {
        const char* what;
        std::vector<Press> presses;
        std::vector<std::string> written;
        std::string row;  // the changed row as drawn after
        // Counted from 0 at the page's first setting, so it equals the number of Downs in the
        // case's presses.
        int rowIndex;
    } cases[] = {
        {"scale: from auto, up to the largest that fits",
         {right, right, right, right, right},
         {"scale = 1", "scale = 2", "scale = 3", "scale = 4"},
         "Scale 4x",
         0},
        {"scale: no lower than auto", {left}, {}, "Scale auto", 0},
        {"aspect", {down, right, enter}, {"aspect = square", "aspect = 4:3"}, "Aspect 4:3", 1},
        {"full screen", {down, down, enter}, {"fullscreen = yes"}, "Full screen yes", 2},
        {"volume: by ten, and back to its default",
         {down, down, down, left, left, back},
         {"volume = 90", "volume = 80", "volume = 100"},
         "Volume 100%",
         3},
        {"volume: no louder than 100", {down, down, down, right}, {}, "Volume 100%", 3},
        {"mute", {down, down, down, down, space}, {"muted = yes"}, "Mute yes", 4},
        {"keyboard pointer",
         {down, down, down, down, down, right},
         {"keyboard-pointer = on"},
         "Keyboard pointer on",
         5},
        {"F12's picture",
         {down, down, down, down, down, down, enter},
         {"screenshot = screen"},
         "Screenshot screen",
         6},
        {"kept games: by steps",
         {down, down, down, down, down, down, down, left, right, right},
         {"kept-journals = 10", "kept-journals = 20", "kept-journals = 50"},
         "Kept games 50",
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OptionValues values;
        // With 4 as the limit, the first case's five Rights go from auto through 1, 2 and 3 to 4,
        // and the fifth writes nothing.
        values.largestScale = 4;
        const Played p = play(c.presses, values);
        // The whole list is compared, so a press that should change nothing fails the case if it
        // writes even the value already set.
        EXPECT_EQ(p.written, c.written);
        EXPECT_FALSE(p.closed);
        EXPECT_EQ(rowText(p.lines[2 + c.rowIndex]), c.row);
    }
}

TEST(OptionsScreen, AKeyOrAButtonGivenToARowTakesItFromItsAction) {
    const Key tab{hid::kTab}, down{hid::kDown}, enter{hid::kReturn}, del{hid::kDelete},
        back{hid::kBackspace}, esc{hid::kEscape};
    // The swaps follow from the defaults. The help has F1 and the keyboard pointer F2, so F2 for
    // the help leaves F1 to the other. In the last case two shoulder presses reach the pad's page,
    // Down the right button's row, and A asks; Guide is then taken as the answer instead of doing
    // its own work, and the options get B, which the right button had.
    const struct {
        const char* what;
        std::vector<Press> presses;
        std::vector<std::string> written;
        // Checked in every case, so the ones that leave it out also prove that the answer, or Esc,
        // ended the asking.
        bool asking = false;
    } cases[] = {
        {"the help on F4", {tab, enter, Key{hid::kF1 + 3}}, {"key-help = F4"}},
        {"the options on Ctrl+O",
         {tab, down, enter, Key{kKeyO, keymod::kCtrl, 'o'}},
         {"key-options = Ctrl+O"}},
        {"the help on F2: the keyboard pointer takes F1",
         {tab, enter, Key{hid::kF2}},
         {"key-help = F2", "key-keyboard-pointer = F1"}},
        {"none, and the default again", {tab, del, back}, {"key-help = none", "key-help = F1"}},
        {"Esc keeps the key as it is", {tab, enter, esc}, {}},
        {"a modifier alone is no key: still asking", {tab, enter, Key{hid::kLeftCtrl}}, {}, true},
        {"the pad's left button on LS",
         {tab, tab, enter, PadButton::LeftStick},
         {"pad-left-button = leftstick"}},
        {"the pad's left button on B: the right button takes A",
         {tab, tab, enter, PadButton::B},
         {"pad-left-button = b", "pad-right-button = a"}},
        {"the pad's left button stepped to the next free button",
         {tab, tab, Key{hid::kRight}},
         {"pad-left-button = leftstick"}},
        {"the d-pad and A choose a row and ask; the button pressed is taken",
         {PadButton::RightShoulder, PadButton::RightShoulder, PadButton::DpadDown, PadButton::A,
          PadButton::Guide},
         {"pad-right-button = guide", "pad-options = b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Played p = play(c.presses);
        EXPECT_EQ(p.written, c.written);
        EXPECT_FALSE(p.closed);
        EXPECT_EQ(p.asking, c.asking);
    }
}

// Each page's rows stand on lines of their own, above the note and the keys at its foot, and
// the whole page fits the picture: the pad's page has the most rows.
TEST(OptionsScreen, EveryPagesRowsStandApartFromItsFoot) {
    const Key tab{hid::kTab};
    for (const auto& [page, presses] :
         {std::pair{"Settings", std::vector<Press>{}}, std::pair{"Keys", std::vector<Press>{tab}},
          std::pair{"Pad", std::vector<Press>{tab, tab}}}) {
        SCOPED_TRACE(page);
        const Played p = play(presses);
        EXPECT_LE(p.lines.size(), static_cast<size_t>(kHelpMostLines));
        for (const OptionsLine& line : p.lines) {
            int labels = 0;
            // A label stands in column 1, and each comparison adds 0 or 1. Two on one line would
            // mean that a row was drawn over another.
            for (const PageLine::Part& part : line.parts) labels += part.column == 1;
            EXPECT_LE(labels, 1) << rowText(line);
        }
        EXPECT_NE(rowText(p.lines.back()).find("Tab: another page"), std::string::npos);
    }
}

TEST(OptionsScreen, EscTheOptionsKeyAndThePadsBackCloseIt) {
    for (const Press& press :
         std::vector<Press>{Key{hid::kEscape}, Key{hid::kF1 + 2}, PadButton::B, PadButton::Guide}) {
        // One press to a new screen, so the closing can't be owed to an earlier one.
        const Played p = play({press});
        EXPECT_TRUE(p.closed);
        EXPECT_TRUE(p.written.empty());
    }
    // The options key the player gave it closes it; F3 then is nothing of the screen's.
    OptionValues values;
    // Set before either run, and each run gets its own copy, so both start with the options on F6.
    values.keys.set(HostKey::Options, *KeyBindings::fromName(HostKey::Options, "F6"));
    EXPECT_TRUE(play({Key{hid::kF1 + 5}}, values).closed);
    EXPECT_FALSE(play({Key{hid::kF1 + 2}}, values).closed);
}

}  // namespace
}  // namespace gx
