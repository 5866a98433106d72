/*
 * Turns key names into chords and back, and decides which of the host's keys a press is. A name
 * goes through keyChordForName into a KeyChord; KeyBindings keeps it for an action, and keyFor
 * makes a table row of it, so that it is matched by the same rule as the built-in rows. The map
 * holds just the actions taken off the table: an action missing from it is on its table rows. set
 * stores a binding without asking clash, so a caller that wants distinct keys must ask first.
 */
#include "host/keys/key_bindings.h"

#include <strings.h>

#include <cctype>

namespace gx {
namespace {

constexpr int kChordMods = keymod::kAlt | keymod::kCtrl | keymod::kShift;

// The keys by usage that have a name, with the other names a person may type for them.
struct UsageName {
    int usage;
    const char* name;
    const char* also = nullptr;
};

// Built at the first call and kept, so the reference stays valid. The first name is the one
// keyChordName writes; the second is only accepted when read, so "Return" comes back as "Enter".
const std::vector<UsageName>& usageNames() {
    static const std::vector<UsageName> names = [] {
        std::vector<UsageName> n = {
            {hid::kReturn, "Enter", "Return"},
            {hid::kBackspace, "Backspace"},
            {hid::kTab, "Tab"},
            {hid::kSpace, "Space"},
            {45, "-"},
            {46, "="},
            {47, "["},
            {48, "]"},
            {49, "\\"},
            {51, ";"},
            {52, "'"},
            {53, "`"},
            {54, ","},
            {55, "."},
            {56, "/"},
            {70, "PrintScreen", "Print"},
            {72, "Pause"},
            {hid::kInsert, "Ins", "Insert"},
            {hid::kHome, "Home"},
            {hid::kPageUp, "PgUp", "PageUp"},
            {hid::kDelete, "Del", "Delete"},
            {hid::kEnd, "End"},
            {hid::kPageDown, "PgDn", "PageDown"},
            {hid::kRight, "Right"},
            {hid::kLeft, "Left"},
            {hid::kDown, "Down"},
            {hid::kUp, "Up"},
            {84, "Keypad/"},
            {85, "Keypad*"},
            {86, "Keypad-"},
            {87, "Keypad+"},
            {hid::kKeypadEnter, "KeypadEnter"},
            {99, "Keypad."},
            {101, "Menu"},
        };
        // The digits, 1 to 9 then 0, and the keypad's, and the F keys.
        static const char* const digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
        static const char* const pad[] = {"Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5",
                                          "Keypad6", "Keypad7", "Keypad8", "Keypad9", "Keypad0"};
        for (int i = 0; i < 10; ++i) {
            n.push_back({30 + i, digits[i]});
            n.push_back({hid::kKeypad1 + i, pad[i]});
        }
        static const char* const f[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                        "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                        "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
        // The usages of F13 to F24 do not follow F12's: i = 12 gives 104 for F13, i = 23 gives 115
        // for F24.
        for (int i = 0; i < 24; ++i) n.push_back({i < 12 ? hid::kF1 + i : 104 + (i - 12), f[i]});
        return n;
    }();
    return names;
}

bool sameName(std::string_view a, const char* b) {
    // The lengths must agree first: a view need not end in a zero byte, and a mere beginning of a
    // name must not match. A null b (a key without a second name) matches nothing.
    return b && a.size() == std::char_traits<char>::length(b) &&
           ::strncasecmp(a.data(), b, a.size()) == 0;
}

// Whether a row and a chord's row can match one key press: the same key, and modifiers that
// both allow.
bool overlap(const WindowKey& a, const WindowKey& b) {
    const bool sameKey = (a.usage != 0 && a.usage == b.usage) ||
                         (a.usage == 0 && b.usage == 0 && a.letter != 0 && a.letter == b.letter);
    // No press can match both when one row needs a modifier the other forbids. Ctrl+Z and
    // Ctrl+Shift+Z are apart, as Shift is in both unions; Ctrl+Z and a plain Z overlap, because
    // the plain one forbids nothing.
    return sameKey && ((a.held | b.held) & (a.free | b.free)) == 0;
}

}  // namespace

// Alt+Enter needs Alt and forbids Ctrl and Shift; a chord without modifiers forbids none, so it
// matches whatever is held.
WindowKey KeyChord::row(HostKey key) const {
    return {usage, letter, mods, mods != 0 ? kChordMods & ~mods : 0,
            key,   false,  true, PageKey::Host};
}

std::optional<KeyChord> keyChordForName(std::string_view name) {
    KeyChord chord;
    // The modifiers, each followed by +; what is left is the key.
    for (;;) {
        const size_t plus = name.find('+');
        // A plus at the very end belongs to the key, so "Ctrl+Keypad+" loses its "Ctrl+" and
        // leaves "Keypad+". "Ctrl+" alone stays whole and is then found in no table.
        if (plus == std::string_view::npos || plus + 1 >= name.size()) break;
        const std::string_view mod = name.substr(0, plus);
        int bit = 0;
        if (sameName(mod, "Ctrl") || sameName(mod, "Control"))
            bit = keymod::kCtrl;
        else if (sameName(mod, "Alt"))
            bit = keymod::kAlt;
        else if (sameName(mod, "Shift"))
            bit = keymod::kShift;
        if (bit == 0) break;  // "Keypad+": a key's own +
        // A modifier named twice, even as "Ctrl+Control+Z", makes the name invalid.
        if (chord.mods & bit) return std::nullopt;
        chord.mods |= bit;
        name.remove_prefix(plus + 1);
    }
    // A letter is kept in lower case with usage 0, so "Z" and "z" give equal chords. The casts
    // matter: the character functions are undefined for negative values.
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        chord.letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        return chord;
    }
    for (const UsageName& u : usageNames())
        if (sameName(name, u.name) || sameName(name, u.also)) {
            chord.usage = u.usage;
            return chord;
        }
    return std::nullopt;
}

std::string keyChordName(const KeyChord& chord) {
    std::string key;
    if (chord.usage == 0 && chord.letter >= 'a' && chord.letter <= 'z') {
        key = static_cast<char>(std::toupper(static_cast<unsigned char>(chord.letter)));
    } else {
        for (const UsageName& u : usageNames())
            if (u.usage == chord.usage) key = u.name;
    }
    if (key.empty()) return {};
    std::string name;
    // The order is fixed whatever was typed: "shift+ctrl+z" is written back as "Ctrl+Shift+Z".
    if (chord.mods & keymod::kCtrl) name += "Ctrl+";
    if (chord.mods & keymod::kAlt) name += "Alt+";
    if (chord.mods & keymod::kShift) name += "Shift+";
    return name + key;
}

std::optional<KeyChord> keyChordOf(int usage, char letter, int mods) {
    KeyChord chord{0, 0, mods & kChordMods};
    // The layout's letter wins over the usage, as it does in keyChordForName, so a pressed key and
    // its typed name give the same chord.
    if (letter >= 'a' && letter <= 'z')
        chord.letter = letter;
    else
        chord.usage = usage;
    // A chord that could not be written to the settings and read back is refused here.
    if (keyChordName(chord).empty()) return std::nullopt;
    return chord;
}

const std::vector<KeyAction>& keyActions() {
    // Each default name must be one keyChordForName can read, since fromName compares chords with
    // it. The order also decides which action clash reports first.
    static const std::vector<KeyAction> actions = {
        {HostKey::Help, "key-help", "Help", "F1"},
        {HostKey::Options, "key-options", "Options", "F3"},
        {HostKey::KeyboardPointer, "key-keyboard-pointer", "Keyboard pointer", "F2"},
        {HostKey::ToggleFullscreen, "key-fullscreen", "Full screen", "Alt+Enter"},
        {HostKey::Screenshot, "key-screenshot", "Screenshot", "F12"},
        {HostKey::Mute, "key-mute", "Mute", "F9"},
        {HostKey::VolumeDown, "key-volume-down", "Volume down", "F10"},
        {HostKey::VolumeUp, "key-volume-up", "Volume up", "F11"},
        {HostKey::Undo, "key-undo", "Undo", "Ctrl+Z"},
        {HostKey::Redo, "key-redo", "Redo", "Ctrl+Y"},
    };
    return actions;
}

const KeyAction* keyActionFor(HostKey key) {
    for (const KeyAction& a : keyActions())
        if (a.key == key) return &a;
    return nullptr;
}

const KeyAction* keyActionForSetting(std::string_view setting) {
    // An exact comparison: unlike key names, setting names must match in case.
    for (const KeyAction& a : keyActions())
        if (setting == a.setting) return &a;
    return nullptr;
}

std::optional<KeyBindings::Binding> KeyBindings::fromName(HostKey action, std::string_view name) {
    if (sameName(name, "none")) return Binding{Binding::None, {}};
    const std::optional<KeyChord> chord = keyChordForName(name);
    if (!chord) return std::nullopt;
    const KeyAction* a = keyActionFor(action);
    // Chords are compared, not spellings: "alt+return" for full screen equals "Alt+Enter" and so
    // puts the action back on the table's rows.
    if (a && keyChordForName(a->defaultName) == chord) return Binding{};
    return Binding{Binding::Chord, *chord};
}

KeyBindings::Binding KeyBindings::binding(HostKey action) const {
    const auto it = set_.find(action);
    return it == set_.end() ? Binding{} : it->second;
}

void KeyBindings::set(HostKey action, Binding b) {
    // A table binding must not be stored: keyFor takes an action with an entry off its table rows,
    // and two equal sets of bindings would compare as different.
    if (b.kind == Binding::Table)
        set_.erase(action);
    else
        set_[action] = b;
}

std::string KeyBindings::name(HostKey action) const {
    const Binding b = binding(action);
    switch (b.kind) {
        case Binding::None:
            return "none";
        case Binding::Chord:
            return keyChordName(b.chord);
        case Binding::Table:
            break;
    }
    const KeyAction* a = keyActionFor(action);
    return a ? a->defaultName : "";
}

HostKey KeyBindings::keyFor(int usage, char letter, int mods, bool window) const {
    // The player's chords come first, so with mute set to F1 and the help still on the table, F1
    // mutes. `window` does not limit them.
    for (const auto& [action, b] : set_)
        if (b.kind == Binding::Chord && matchesRow(b.chord.row(action), usage, letter, mods))
            return action;
    // An action with an entry is skipped even when that entry is none: with the help set to
    // "none", its table rows no longer answer and the key is left to the program.
    for (const WindowKey& row : kWindowKeys)
        if (row.key != HostKey::None && (window || !row.windowOnly) && !set_.count(row.key) &&
            matchesRow(row, usage, letter, mods))
            return row.key;
    return HostKey::None;
}

HostKey KeyBindings::clash(HostKey action, const Binding& b) const {
    // The rows of a binding: a chord's, or the table's of its action.
    auto rowsOf = [](HostKey key, const Binding& with) {
        // A binding of none gives no rows, so it can never clash.
        std::vector<WindowKey> rows;
        if (with.kind == Binding::Chord) rows.push_back(with.chord.row(key));
        if (with.kind == Binding::Table)
            for (const WindowKey& row : kWindowKeys)
                if (row.key == key) rows.push_back(row);
        return rows;
    };
    const std::vector<WindowKey> mine = rowsOf(action, b);
    for (const KeyAction& a : keyActions()) {
        // The action's own present key is passed over; b stands in for it and need not have been
        // set yet.
        if (a.key == action) continue;
        for (const WindowKey& theirs : rowsOf(a.key, binding(a.key)))
            for (const WindowKey& row : mine)
                if (overlap(row, theirs)) return a.key;
    }
    return HostKey::None;
}

}  // namespace gx
