// The keys: physical keys by their HID usage, the keys the host keeps for itself, and the
// translation of key presses and typed text into the key texts the program reads. Pure rules,
// shared by the window and the page.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gx {

class KeyBindings;

// Physical keys by their USB HID keyboard usage ids (SDL's scancodes are these same numbers).
namespace hid {
inline constexpr int kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44;
inline constexpr int kF1 = 58, kF2 = 59, kF3 = 60, kF5 = 62, kF9 = 66, kF10 = 67, kF11 = 68,
                     kF12 = 69;
inline constexpr int kInsert = 73, kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77,
                     kPageDown = 78, kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
inline constexpr int kKeypadEnter = 88, kKeypad1 = 89, kKeypad9 = 97, kKeypad0 = 98;
inline constexpr int kLeftCtrl = 224, kRightGui = 231, kCapsLock = 57, kNumLock = 83,
                     kScrollLock = 71, kAltGr = 257;
}  // namespace hid

// What is held with a key, and whether the press is a held key's repeat: bits of a key event's
// modifiers, the window's and the page's alike.
namespace keymod {
inline constexpr int kAlt = 1, kCtrl = 2, kShift = 4, kRepeat = 8, kGui = 16;
}  // namespace keymod

// Keys the window keeps for itself; they never reach the program. Which key is which is the
// window's keys table (window_keys.h).
enum class HostKey {
    None,
    ToggleFullscreen,  // Alt+Enter
    Screenshot,        // F12, with or without a modifier
    Help,              // F1: the help overlay shown or put away
    KeyboardPointer,   // F2: the keyboard pointer on or off
    Undo,              // Ctrl+Z
    Redo,              // Ctrl+Y, Ctrl+Shift+Z
    Mute,              // F9: the sound muted or heard again
    VolumeDown,        // F10
    VolumeUp,          // F11
    TakeUpLastGame,    // r, while the last game is offered at a start (else the program's key)
    Options,           // F3: the options screen shown or put away (the window's alone)
};

// Shift, Ctrl, Alt, the logo keys and the lock keys: pressing one alone is not a key press for
// anyone waiting for a key.
bool isModifierKey(int usage);

// Turns the window's keyboard events into the program's key texts. Characters come from the
// window's text input, so that shift and the keyboard layout work; a key press gives a text by
// itself only for keys without a character (Enter, Esc, Backspace, Tab, the cursor block, F3 to
// F11: a zero and the PC scan code) and for the keypad's digits, which are digits whatever the
// state of NumLock. The host's own keys are the window's keys table's (Alt+Enter, F1, F2, F12,
// undo and redo), or the player's (key_bindings.h); for the window (`windowKeys`) the rows only
// the window has are too (F3, and F9, F10 and F11, as it plays the sound itself).
class KeyTranslator {
  public:
    explicit KeyTranslator(bool windowKeys = false);
    ~KeyTranslator();

    struct Press {
        HostKey host = HostKey::None;
        std::vector<std::string> keys;
    };

    // A key pressed: its HID usage, the letter the layout gives it (lower case, 0 for none: undo
    // and redo go by the letter, so Ctrl+Z is where the layout has its Z) and the keymod bits
    // held.
    Press keyDown(int usage, char letter, int mods);
    Press keyDown(int usage, bool alt) { return keyDown(usage, 0, alt ? keymod::kAlt : 0); }
    // Text typed: one key text per character, control characters dropped. A keypad digit's own
    // echo through text input (NumLock on) is dropped, as its key press gave the digit already.
    std::vector<std::string> textInput(std::string_view utf8);

    // The host's keys as the player set them (the table's until then).
    const KeyBindings& bindings() const { return *bindings_; }
    void setBindings(const KeyBindings& bindings);

  private:
    bool windowKeys_;
    std::unique_ptr<KeyBindings> bindings_;
    std::string echo_;
};

}  // namespace gx
