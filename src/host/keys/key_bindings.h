// The window's own keys as the player set them: each of the host's keys (the help, the options,
// the keyboard pointer, full screen, the screenshot, the sound, undo and redo) has the rows the
// window's keys table gives it, or one key of the player's choosing, or none. Keys are named as a
// person types them in the settings file: "F1", "Ctrl+Z", "Alt+Enter", "Shift+F12", "m". Pure
// rules, shared by the window and the page (whose keys are always the table's).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys/keys.h"
#include "host/keys/window_keys.h"

namespace gx {

// One key with the modifiers held (keymod's Alt, Ctrl and Shift): by its HID usage, or by the
// letter the layout gives it (usage 0), as the table's rows for undo and redo are. A key named
// without modifiers works with any held, as F12 does; one with modifiers wants exactly those.
struct KeyChord {
    int usage = 0;
    char letter = 0;
    int mods = 0;
    bool operator==(const KeyChord&) const = default;
    // The chord as a row of the keys table: what must be held, and what must not.
    WindowKey row(HostKey key) const;
};

// The chord a name gives: modifiers first ("Ctrl+", "Alt+", "Shift+", any case), then a key: a
// letter or digit, F1 to F24, Enter, Space, Tab, Backspace, Ins, Del, Home, End, PgUp, PgDn, the
// arrows, Pause, PrintScreen, Menu, the keypad's (Keypad0 to Keypad9, KeypadEnter, Keypad+,
// Keypad-, Keypad*, Keypad/, Keypad.) and the punctuation of a US keyboard (- = [ ] \ ; ' ` , .
// /). Esc and the modifiers alone are none: Esc is the game's. Nothing for a name that is none.
std::optional<KeyChord> keyChordForName(std::string_view name);
// The name a chord is written with ("Ctrl+Shift+Z"); "" for a key that has none.
std::string keyChordName(const KeyChord& chord);
// The chord of a key pressed (its usage, the layout's letter and the keymod bits held); nothing for
// a key that has no name.
std::optional<KeyChord> keyChordOf(int usage, char letter, int mods);

// The host's keys a player may set, in the order the settings and the options screen list them.
struct KeyAction {
    HostKey key;
    const char* setting;      // its line in the settings file: "key-help"
    const char* label;        // as the options screen names it: "Help"
    const char* defaultName;  // the table's key, as written: "F1"
};
const std::vector<KeyAction>& keyActions();
const KeyAction* keyActionFor(HostKey key);
const KeyAction* keyActionForSetting(std::string_view setting);

class KeyBindings {
  public:
    // An action's key: the table's rows, a chord of the player's, or none.
    struct Binding {
        enum Kind { Table, Chord, None } kind = Table;
        KeyChord chord{};
        bool operator==(const Binding&) const = default;
    };

    // A value as the settings file gives it: "none", or a key's name (the action's default name
    // is the table's rows, so that its other keys stay). Nothing for a name that is none.
    static std::optional<Binding> fromName(HostKey action, std::string_view name);

    Binding binding(HostKey action) const;
    void set(HostKey action, Binding b);
    // The name the settings file and the options screen give an action's key: "none" for none.
    std::string name(HostKey action) const;

    // The host's key a key pressed is: the player's chords, then the table's rows of the actions
    // still on them; with `window`, the rows only the window has too. None for the program's keys.
    HostKey keyFor(int usage, char letter, int mods, bool window) const;
    // The other action whose key an action's binding would also be (the first of them), or None.
    HostKey clash(HostKey action, const Binding& b) const;

    bool operator==(const KeyBindings&) const = default;

  private:
    std::map<HostKey, Binding> set_;  // the actions not on the table's rows
};

}  // namespace gx
