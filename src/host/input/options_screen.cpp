/*
 * Turns presses of keys, pad buttons and the mouse into changes of an OptionValues, and lays out
 * the page that shows those values. A press comes in through key(), padButton() or click(), which
 * move the chosen row, turn the page, or change the row through step(), activate() and clear().
 * The values are changed in place, and the Outcome handed back names the settings to write, so the
 * caller has both to keep the values and to act on the Outcome. On the pages of keys and buttons a
 * change has two stages: activate() sets asking_, and a later press is taken as the answer.
 * Drawing holds no state of its own: lines() builds the page afresh from the values, the chosen
 * row and asking_.
 */
#include "host/input/options_screen.h"

#include <algorithm>
#include <array>

namespace gx {

// One row of a page. The setting is its key in the settings file and also what the helpers below
// compare against, so the two must be spelled alike. The action has a meaning for Key rows only,
// and the role for Pad rows only.
struct OptionsScreen::Row {
    enum Kind { Setting, Key, Pad } kind;
    std::string setting;
    std::string label;
    HostKey action = HostKey::None;
    PadRole role = PadRole::None;
};

namespace {

using Page = OptionsScreen::Page;
using Outcome = OptionsScreen::Outcome;

// Where things stand on the page: the pages' names on the top line, the rows from the third, the
// note and the keys at the foot; a row's label, its value and the mark of the command line's.
// Twenty lines, nine rows apart, so that the pad's fourteen rows stand above the note.
constexpr int kFirstRow = 2, kNoteLine = 16, kFootLine = 17, kLines = 20;
// These fit together to the column: a value of 15 characters fills columns 21 to 35, the ">" after
// it stands at 37, and the mark at 38 is still free.
constexpr int kValueColumn = 21, kMarkColumn = 38, kLongestValue = 15;
constexpr size_t kLongestLine = 38;  // from column 1 to the right margin
struct Tab {
    Page page;
    const char* name;
    int column;
};
// A name's column and length are also where a click finds it, so the names must not overlap each
// other or the word at kCloseColumn.
constexpr Tab kTabs[] = {
    {Page::Settings, "Settings", 1}, {Page::Keys, "Keys", 11}, {Page::Pad, "Pad", 17}};
constexpr const char* kClose = "Close";
constexpr int kCloseColumn = 34;

// Being 0, auto sorts below 1x, so stepping down from the smallest scale reaches it.
constexpr int kScaleAuto = 0;
// Must stay in ascending order, since stepThrough() takes the first value past the present one.
constexpr int kKeptSteps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

const char* yesNo(bool b) {
    return b ? "yes" : "no";
}

// A setting's value as the screen shows it, and as the settings file writes it.
std::string shownValue(const std::string& s, const OptionValues& v) {
    // The "x" is for the screen only; writtenValue() leaves it out, as it does the volume's
    // percent sign.
    if (s == "scale") return v.scale == kScaleAuto ? "auto" : std::to_string(v.scale) + "x";
    if (s == "aspect") return v.aspect ? "4:3" : "square";
    if (s == "fullscreen") return yesNo(v.fullscreen);
    if (s == "volume") return std::to_string(v.volume) + "%";
    if (s == "muted") return yesNo(v.muted);
    if (s == "keyboard-pointer") return v.keyboardPointer ? "on" : "off";
    if (s == "screenshot") return v.shotOfScreen ? "screen" : "picture";
    if (s == "kept-journals") return std::to_string(v.keptJournals);
    return {};
}

std::string writtenValue(const std::string& s, const OptionValues& v) {
    if (s == "scale") return v.scale == kScaleAuto ? "auto" : std::to_string(v.scale);
    if (s == "volume") return std::to_string(v.volume);
    if (s == "keyboard-pointer") return v.keyboardPointer ? "on" : "off";
    // The other settings are written just as they are shown, so a new wording in shownValue()
    // would change the settings file too.
    return shownValue(s, v);
}

// The next of a row of whole numbers after `now` (by 1) or before it (by -1); `now` itself at
// either end, or, with `wrap`, the other end.
int stepThrough(const std::vector<int>& values, int now, int by, bool wrap) {
    // The values must be ascending and not empty, but `now` need not be among them: a volume of 75
    // steps up to 80 and down to 70.
    if (by > 0) {
        for (int n : values)
            if (n > now) return n;
        return wrap ? values.front() : now;
    }
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (*it < now) return *it;
    return wrap ? values.back() : now;
}

// Changes a setting one step; whether it changed.
bool stepSetting(const std::string& s, int by, bool wrap, OptionValues& v) {
    const OptionValues before = v;
    if (s == "scale") {
        std::vector<int> scales = {kScaleAuto};
        // Scale 1 is offered even when the largest scale is given as less. A present scale above
        // the largest, say 5 with a largest of 3, steps down to 3 and stays at 5 going up without
        // wrap.
        for (int n = 1; n <= std::max(v.largestScale, 1); ++n) scales.push_back(n);
        v.scale = stepThrough(scales, v.scale, by, wrap);
    } else if (s == "volume") {
        std::vector<int> levels;
        for (int n = 0; n <= 100; n += 10) levels.push_back(n);
        v.volume = stepThrough(levels, v.volume, by, wrap);
    } else if (s == "kept-journals") {
        v.keptJournals =
            stepThrough({std::begin(kKeptSteps), std::end(kKeptSteps)}, v.keptJournals, by, wrap);
    } else if (s == "aspect") {
        // A setting with two values flips whichever way it is stepped, so `by` and `wrap` do not
        // matter here or in the branches below.
        v.aspect = !v.aspect;
    } else if (s == "fullscreen") {
        v.fullscreen = !v.fullscreen;
    } else if (s == "muted") {
        v.muted = !v.muted;
    } else if (s == "keyboard-pointer") {
        v.keyboardPointer = !v.keyboardPointer;
    } else if (s == "screenshot") {
        v.shotOfScreen = !v.shotOfScreen;
    }
    // Compared as written, so a step that stops at an end, such as volume 100 going up, gives no
    // setting to write.
    return writtenValue(s, before) != writtenValue(s, v);
}

// Sets a setting to its default; whether it changed.
bool defaultSetting(const std::string& s, OptionValues& v) {
    // The defaults are the member initializers of OptionValues; there is no second list of them
    // here.
    const OptionValues fresh;
    const std::string before = writtenValue(s, v);
    if (s == "scale") v.scale = fresh.scale;
    if (s == "aspect") v.aspect = fresh.aspect;
    if (s == "fullscreen") v.fullscreen = fresh.fullscreen;
    if (s == "volume") v.volume = fresh.volume;
    if (s == "muted") v.muted = fresh.muted;
    if (s == "keyboard-pointer") v.keyboardPointer = fresh.keyboardPointer;
    if (s == "screenshot") v.shotOfScreen = fresh.shotOfScreen;
    if (s == "kept-journals") v.keptJournals = fresh.keptJournals;
    return before != writtenValue(s, v);
}

// Adds a setting to write, in place of an earlier change of the same one.
void note(Outcome& out, const std::string& setting, const std::string& value) {
    // A setting stands once in the changes, at the place of its first change and with its latest
    // value.
    for (OptionChange& c : out.changes)
        if (c.setting == setting) {
            c.value = value;
            return;
        }
    out.changes.push_back({setting, value});
}

// Reads the name out of the values, so it must be called after the new key is set.
void noteKey(Outcome& out, const OptionValues& v, HostKey action) {
    if (const KeyAction* a = keyActionFor(action)) note(out, a->setting, v.keys.name(action));
}

void notePad(Outcome& out, const OptionValues& v, PadRole role) {
    const PadRoleInfo* r = padRoleFor(role);
    if (!r) return;
    // Like noteKey(), reads the layout as it is after the change; a role without a button is
    // written as "none".
    const std::optional<PadButton> b = v.pad.button(role);
    note(out, r->setting, b ? padButtonName(*b) : "none");
}

// Gives an action a key; the action whose key that was gets the one it had, so that no key does
// two things (and none when that one would too).
void giveKey(Outcome& out, OptionValues& v, HostKey action, KeyBindings::Binding b) {
    using Binding = KeyBindings::Binding;
    // The old key is kept before anything is set, because it is what the other action may get in
    // exchange.
    const Binding old = v.keys.binding(action);
    if (old == b) return;
    // Asked before the key is set, while the other action is still its holder. If A has F5 and is
    // given B's F6, B is found here and ends with F5.
    HostKey other = v.keys.clash(action, b);
    v.keys.set(action, b);
    noteKey(out, v, action);
    if (other == HostKey::None) return;
    Binding given = old;
    if (old.kind == Binding::Table) {
        // A Table binding means the action's own default, so copied as it is it would mean the
        // other action's default. The exchange therefore goes by the default's name.
        given = *KeyBindings::fromName(other, keyActionFor(action)->defaultName);
    } else if (old.kind == Binding::Chord) {
        given = *KeyBindings::fromName(other, keyChordName(old.chord));
    }
    // The old key may belong to a third action as well; the other action then goes without a key
    // rather than share it.
    if (v.keys.clash(other, given) != HostKey::None) given = {Binding::None, {}};
    v.keys.set(other, given);
    noteKey(out, v, other);
    // A chord with no modifiers can be two actions' keys at once: the others have none.
    while ((other = v.keys.clash(action, b)) != HostKey::None) {
        v.keys.set(other, {Binding::None, {}});
        noteKey(out, v, other);
    }
}

void giveButton(Outcome& out, OptionValues& v, PadRole role, std::optional<PadButton> b) {
    // Nothing is noted when the role has that button already, as when stepping goes round and
    // comes back to where it began.
    if (v.pad.button(role) == b) return;
    // The role that assign() says was touched besides this one is written too, or the settings
    // file would keep its earlier button.
    const PadRole moved = v.pad.assign(role, b);
    notePad(out, v, role);
    if (moved != PadRole::None) notePad(out, v, moved);
}

std::string cut(std::string text) {
    // A value of 16 characters keeps its first 13 and gets two dots, 15 in all; one of 15 stays
    // whole.
    if (text.size() > static_cast<size_t>(kLongestValue))
        text = text.substr(0, kLongestValue - 2) + "..";
    return text;
}

// Empty when the role has no button: lines() shows "none" in its place, and the help's names stay
// empty.
std::string padLabel(const PadLayout& pad, PadRole role) {
    const std::optional<PadButton> b = pad.button(role);
    return b ? padButtonLabel(*b) : "";
}

}  // namespace

// Built once, at the first call, and the same from then on, so a row's number keeps its meaning
// while the program runs.
const std::vector<OptionsScreen::Row>& OptionsScreen::rows(Page page) {
    static const std::array<std::vector<Row>, 3> pages = [] {
        std::array<std::vector<Row>, 3> p;
        p[0] = {
            {Row::Setting, "scale", "Scale"},
            {Row::Setting, "aspect", "Aspect"},
            {Row::Setting, "fullscreen", "Full screen"},
            {Row::Setting, "volume", "Volume"},
            {Row::Setting, "muted", "Mute"},
            {Row::Setting, "keyboard-pointer", "Keyboard pointer"},
            {Row::Setting, "screenshot", "Screenshot"},
            {Row::Setting, "kept-journals", "Kept games"},
        };
        // The rows follow the tables of keys and pad roles. More than 14 on a page would run into
        // the note's line, and more than 18 past the end of the page that lines() makes.
        for (const KeyAction& a : keyActions())
            p[1].push_back({Row::Key, a.setting, a.label, a.key});
        for (const PadRoleInfo& r : padRoles())
            p[2].push_back({Row::Pad, r.setting, r.label, HostKey::None, r.role});
        return p;
    }();
    // The pages are found by number, so the order of Page must match the order they are filled in
    // above.
    return pages[static_cast<size_t>(page)];
}

// Relies on row_ being within the present page; whatever changes page_ must set row_ with it, as
// turnPage() and click() do.
const OptionsScreen::Row& OptionsScreen::current() const {
    return rows(page_)[static_cast<size_t>(row_)];
}

void OptionsScreen::show(bool open) {
    open_ = open;
    asking_ = false;
    // The mouse's arrow is forgotten as well, so a screen shown again has none until the mouse
    // moves or clicks.
    arrow_.reset();
}

void OptionsScreen::moveRow(int by) {
    row_ += by;
    // Past a page's end to the next page's first row, before its start to the last one's last.
    if (row_ < 0) {
        turnPage(-1);
        // Set after turnPage(), which puts the row at 0, and counted on the page just turned to.
        row_ = static_cast<int>(rows(page_).size()) - 1;
    } else if (row_ >= static_cast<int>(rows(page_).size())) {
        turnPage(1);
    }
}

void OptionsScreen::turnPage(int by) {
    // The 3 added keeps the sum from going below zero, where % would give a negative page: from
    // Settings, 0 + 3 - 1 gives 2, the Pad page.
    page_ = static_cast<Page>((static_cast<int>(page_) + 3 + by) % 3);
    row_ = 0;
}

// A row of the Keys page has nothing to step through and is left as it is. Only settings heed
// `wrap`; a pad's row goes round either way.
Outcome OptionsScreen::step(int by, bool wrap, OptionValues& v) {
    Outcome out;
    const Row& r = current();
    if (r.kind == Row::Setting) {
        if (stepSetting(r.setting, by, wrap, v)) note(out, r.setting, writtenValue(r.setting, v));
    } else if (r.kind == Row::Pad) {
        // Round the buttons no other role has, none among them (a button pressed for the row
        // takes another's, which then has this one's).
        const int count = static_cast<int>(PadButton::Count) + 1;
        const std::optional<PadButton> now = v.pad.button(r.role);
        // Counted in slots: 0 is no button and n is the button numbered n - 1, so a button
        // numbered 3 starts from slot 4.
        int next = now ? static_cast<int>(*now) + 1 : 0;
        do {
            // Moves before it tests, so the row's own button is left behind. Slot 0 is always
            // accepted, which ends the loop even when all the other buttons are taken. Adding
            // count keeps the step back from slot 0 from going negative.
            next = (next + by + count) % count;
        } while (next != 0 && v.pad.role(static_cast<PadButton>(next - 1)) != PadRole::None);
        giveButton(out, v, r.role,
                   next == 0 ? std::nullopt : std::optional(static_cast<PadButton>(next - 1)));
    }
    return out;
}

Outcome OptionsScreen::activate(OptionValues& v) {
    // Goes round at the end, so that Enter alone can reach each value offered, while Left and
    // Right stop at the ends.
    if (current().kind == Row::Setting) return step(1, true, v);
    // Nothing changes yet; the next fitting press in key() or padButton() gives the row its key or
    // button.
    asking_ = true;
    return {};
}

Outcome OptionsScreen::clear(bool toDefault, OptionValues& v) {
    Outcome out;
    const Row& r = current();
    switch (r.kind) {
        case Row::Setting:
            // A setting has no "none", so Delete leaves such a row alone and only Backspace does
            // anything.
            if (toDefault && defaultSetting(r.setting, v))
                note(out, r.setting, writtenValue(r.setting, v));
            break;
        case Row::Key:
            // An empty Binding stands for the action's default. Through giveKey() the default is
            // taken back from another action that has it, which gets this one's key in exchange.
            giveKey(out, v, r.action,
                    toDefault ? KeyBindings::Binding{}
                              : KeyBindings::Binding{KeyBindings::Binding::None, {}});
            break;
        case Row::Pad:
            // The row was made from padRoles(), so its role is expected to be found there; the
            // result is used without a check.
            giveButton(out, v, r.role,
                       toDefault ? std::optional(padRoleFor(r.role)->byDefault) : std::nullopt);
            break;
    }
    return out;
}

Outcome OptionsScreen::key(int usage, char letter, int mods, HostKey host, OptionValues& v) {
    Outcome out;
    // A modifier pressed on its own must not count as the answer while a key is asked for, or no
    // chord with Shift or Ctrl could be given. Dropping repeats keeps a held Enter from starting a
    // change and going on with it.
    if (isModifierKey(usage) || (mods & keymod::kRepeat) != 0) return out;
    arrow_.reset();  // the keys are in use: the mouse's arrow goes until it moves
    // Comes before the options key and the moves below, so that while a key is asked for those
    // keys can themselves be given to an action.
    if (asking_) {
        // Esc keeps the row as it is; a row of the keys takes any other key that has a name.
        if (usage == hid::kEscape) {
            asking_ = false;
        } else if (current().kind == Row::Key) {
            // A key without a name could not be written to the settings file; it is passed over
            // and the screen goes on asking. On the Pad page keys other than Esc are passed over
            // too.
            if (const std::optional<KeyChord> chord = keyChordOf(usage, letter, mods)) {
                giveKey(out, v, current().action,
                        *KeyBindings::fromName(current().action, keyChordName(*chord)));
                asking_ = false;
            }
        }
        return out;
    }
    // The options key is known by the host's binding, not by its usage, so it closes the screen
    // whatever key the player gave it.
    if (host == HostKey::Options) {
        out.close = true;
        return out;
    }
    const bool shift = (mods & keymod::kShift) != 0;
    switch (usage) {
        case hid::kEscape:
            out.close = true;
            break;
        case hid::kUp:
            moveRow(-1);
            break;
        case hid::kDown:
            moveRow(1);
            break;
        case hid::kHome:
            row_ = 0;
            break;
        case hid::kEnd:
            row_ = static_cast<int>(rows(page_).size()) - 1;
            break;
        case hid::kTab:
            turnPage(shift ? -1 : 1);
            break;
        case hid::kPageUp:
            turnPage(-1);
            break;
        case hid::kPageDown:
            turnPage(1);
            break;
        case hid::kLeft:
            // Without wrap a setting stops at its first value: a volume of 0 stays 0, and nothing
            // is written.
            return step(-1, false, v);
        case hid::kRight:
            return step(1, false, v);
        case hid::kReturn:
        case hid::kKeypadEnter:
        case hid::kSpace:
            return activate(v);
        case hid::kDelete:
            return clear(false, v);
        case hid::kBackspace:
            return clear(true, v);
        default:
            break;
    }
    return out;
}

Outcome OptionsScreen::padButton(PadButton button, OptionValues& v) {
    Outcome out;
    arrow_.reset();
    // The buttons work by the roles the player gave them, so a change on the Pad page alters at
    // once how the pad moves about this screen.
    const PadRole role = v.pad.role(button);
    if (asking_) {
        // On the Pad page whatever button is pressed becomes the row's, the "back" one included;
        // only Esc, a click or putting the screen away gives up the question there.
        if (current().kind == Row::Pad) {
            giveButton(out, v, current().role, button);
            asking_ = false;
        } else if (role == PadRole::RightButton) {
            asking_ = false;  // a key was asked for: the pad's "back" keeps the row as it is
        }
        return out;
    }
    switch (role) {
        case PadRole::Up:
            moveRow(-1);
            break;
        case PadRole::Down:
            moveRow(1);
            break;
        case PadRole::Left:
            return step(-1, false, v);
        case PadRole::Right:
            return step(1, false, v);
        case PadRole::LeftButton:
            return activate(v);
        case PadRole::Help:
            turnPage(-1);
            break;
        case PadRole::Drop:
            turnPage(1);
            break;
        case PadRole::RightButton:
        case PadRole::Options:
            out.close = true;
            break;
        default:
            break;
    }
    return out;
}

int OptionsScreen::lineAt(PixelSpot at) const {
    const int pitch = helpLinePitch(kLines);
    if (at.y < kHelpTop - 1) return -1;
    return (at.y - kHelpTop + 1) / pitch;
}

void OptionsScreen::motion(PixelSpot at) {
    // Only the arrow moves: the window's own motions (a resize under a pointer that stays) must
    // not choose another row under the keys.
    arrow_ = at;
}

Outcome OptionsScreen::click(PixelSpot at, int button, OptionValues& v) {
    Outcome out;
    arrow_ = at;
    if (asking_) {
        // The click is used up by this: it neither chooses the row under it nor turns the page.
        asking_ = false;  // a click keeps the row as it is
        return out;
    }
    // A character is 8 pixels wide, so "Close" in columns 34 to 38 answers to x from 272 to 311.
    const int line = lineAt(at), column = at.x / 8;
    if (line == 0) {
        for (const Tab& t : kTabs)
            if (column >= t.column &&
                column < t.column + static_cast<int>(std::string(t.name).size())) {
                // Either button turns the page here, and a click on the present page's name takes
                // it back to its first row.
                page_ = t.page;
                row_ = 0;
            }
        // The 5 is the length of kClose and has to change with it.
        if (column >= kCloseColumn && column < kCloseColumn + 5) out.close = true;
        return out;
    }
    const int row = line - kFirstRow;
    // Turns away the empty line under the names, the lines below the last row, and the -1 of
    // lineAt() for a spot above the page.
    if (row < 0 || row >= static_cast<int>(rows(page_).size())) return out;
    // Set first, since activate() and step() work on the current row. The right button on a row of
    // keys or buttons therefore only chooses it.
    row_ = row;
    // The left button changes a row as Enter does, the right one steps a setting back.
    return button == 1 ? activate(v) : current().kind == Row::Setting ? step(-1, true, v) : out;
}

std::vector<OptionsLine> OptionsScreen::lines(const OptionValues& v) const {
    // The page has all its lines from the start, the unused ones empty, so lines can be filled by
    // number in any order.
    std::vector<OptionsLine> page(kLines);
    for (const Tab& t : kTabs) page[0].parts.push_back({t.column, t.name, t.page == page_});
    page[0].parts.push_back({kCloseColumn, kClose, false});

    bool fromCommandLine = false;
    const std::vector<Row>& list = rows(page_);
    for (size_t i = 0; i < list.size(); ++i) {
        const Row& r = list[i];
        const bool chosen = static_cast<int>(i) == row_;
        OptionsLine& line = page[kFirstRow + i];
        line.parts.push_back({1, r.label, chosen});
        std::string value;
        switch (r.kind) {
            case Row::Setting:
                value = shownValue(r.setting, v);
                break;
            case Row::Key:
                value = v.keys.name(r.action);
                break;
            case Row::Pad:
                value = padLabel(v.pad, r.role);
                if (value.empty()) value = "none";
                break;
        }
        // Put in before the cut and the arrows, so that the ">" stands right after the question
        // mark.
        if (chosen && asking_) value = "?";
        value = cut(value);
        if (chosen) line.parts.push_back({kValueColumn - 2, "<", true});
        line.parts.push_back({kValueColumn, value, false});
        if (chosen)
            line.parts.push_back({kValueColumn + static_cast<int>(value.size()) + 1, ">", true});
        // Looked at for this page's rows only, so the note explaining the star appears just where
        // a star is shown.
        if (v.fromCommandLine.count(r.setting)) {
            line.parts.push_back({kMarkColumn, "*", false});
            fromCommandLine = true;
        }
    }

    // How to put it away: Esc, and the options key where the line has room for its name.
    const std::string options = v.keys.name(HostKey::Options);
    // The fixed words take 32 of the 38 characters, which leaves room for a key's name of up to 6;
    // with a longer one only Esc is named.
    std::string foot = "Tab: another page   Esc, " + options + ": close";
    if (options == "none" || foot.size() > kLongestLine) foot = "Tab: another page   Esc: close";
    std::string note;
    // One line serves four notes, the most pressing first: the question being asked, then that
    // changes will not be kept, then what the star means, and otherwise how to use the mouse and
    // pad.
    if (asking_) {
        note = current().kind == Row::Key ? "New key for " : "New button for ";
        note += current().label + "?";
    } else if (!v.saved) {
        note = "Changes last this session only";
    } else if (fromCommandLine) {
        note = "*: the command line's, this session";
    } else {
        const std::string a = padLabel(v.pad, PadRole::LeftButton),
                          b = padLabel(v.pad, PadRole::RightButton);
        note = "Mouse: click   Pad: d-pad";
        // A role without a button is left out, so that no comma stands with nothing after it.
        if (!a.empty()) note += ", " + a;
        if (!b.empty()) note += ", " + b;
    }
    page[kNoteLine].parts.push_back({1, note, false});
    const char* first = page_ == Page::Settings ? "Up, Down: a row   Left, Right: change"
                        : page_ == Page::Keys   ? "Up, Down: a row   Enter: a new key"
                                                : "Up, Down: a row   Enter: a new button";
    const char* second = page_ == Page::Settings ? "Enter: the next   Backspace: default"
                         : page_ == Page::Keys   ? "Del: none   Backspace: the default"
                                                 : "Left, Right: another   Del: none";
    page[kFootLine].parts.push_back({1, first, false});
    page[kFootLine + 1].parts.push_back({1, second, false});
    // While a key or button is asked for, Esc keeps the row instead of closing the screen, and the
    // last line says so.
    page[kFootLine + 2].parts.push_back({1, asking_ ? "Esc: keep it as it is" : foot, false});
    return page;
}

// A key or button the player has set to none comes out as an empty string, never as the word
// "none", so the two kinds of name can be tested alike.
HelpKeys helpKeysOf(const KeyBindings& keys, const PadLayout& pad) {
    auto key = [&keys](HostKey k) {
        const std::string name = keys.name(k);
        return name == "none" ? std::string() : name;
    };
    HelpKeys h;
    h.help = key(HostKey::Help);
    h.options = key(HostKey::Options);
    h.keyboardPointer = key(HostKey::KeyboardPointer);
    h.fullscreen = key(HostKey::ToggleFullscreen);
    h.screenshot = key(HostKey::Screenshot);
    h.mute = key(HostKey::Mute);
    h.volumeDown = key(HostKey::VolumeDown);
    h.volumeUp = key(HostKey::VolumeUp);
    h.undo = key(HostKey::Undo);
    h.redo = key(HostKey::Redo);
    h.padLeft = padLabel(pad, PadRole::LeftButton);
    h.padRight = padLabel(pad, PadRole::RightButton);
    h.padDrop = padLabel(pad, PadRole::Drop);
    h.padYes = padLabel(pad, PadRole::CastleYes);
    h.padNo = padLabel(pad, PadRole::CastleNo);
    h.padNewGame = padLabel(pad, PadRole::NewGame);
    h.padLeave = padLabel(pad, PadRole::Leave);
    h.padHelp = padLabel(pad, PadRole::Help);
    h.padOptions = padLabel(pad, PadRole::Options);
    return h;
}

}  // namespace gx
