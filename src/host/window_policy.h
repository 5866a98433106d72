// The window's rules, kept apart from SDL so that they can be checked without a display: where
// the picture sits in the window, how large the window starts, and what each key press gives the
// program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gx {

struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct PixelSpot {
    int x = 0, y = 0;
    bool operator==(const PixelSpot&) const = default;
};

// The picture's shape in window units. A monitor of the day showed the 320x200 mode as a 4:3
// picture, each pixel 1.2 times as tall as wide: 320x240 units. Square pixels: 320x200.
Size pictureUnits(bool aspect);

// The window for a whole-number scale: that many times the picture's units.
Size windowSizeForScale(int scale, bool aspect);

// The largest whole scale whose window fits comfortably (within 85% of each side) into the
// desktop's usable area; 1 at least, 2 when the desktop's size is unknown (0 or less).
int chooseScale(Size desktop, bool aspect);

// The largest whole scale whose window fits the desktop at all (at least 1; any scale when the
// desktop's size is unknown).
int largestFittingScale(Size desktop, bool aspect);

// The picture's place in a window (or its drawable area) of the given size: as large as fits
// with its shape kept, centred, the rest left to black bars.
Rect fitPicture(Size window, bool aspect);

// The picture pixel (0..319, 0..199) shown at window point (x, y), the picture placed at
// `picture`. Points on the bars or outside the window give the nearest edge pixel.
PixelSpot pictureSpotAt(int x, int y, const Rect& picture);

// Nearest-neighbour scaling of `n` picture pixels onto `length` window pixels: for each window
// pixel, the picture pixel whose area holds its centre. pictureSpotAt samples the same way.
std::vector<int> sampleMap(int length, int n);

// The window pixels [first, last] of a sample map that show picture pixels first..last; an
// empty span (first > last) when none do.
struct Span {
    int first = 0, last = -1;
    bool operator==(const Span&) const = default;
};
Span windowSpan(const std::vector<int>& map, int first, int last);

// Where two 320x200 frames differ: one rectangle (in picture pixels) for each run of rows that
// differ, as wide as the differences within it. Nothing when the frames are equal.
std::vector<Rect> changedBands(const uint32_t* before, const uint32_t* after);

// Physical keys by their USB HID keyboard usage ids (SDL's scancodes are these same numbers).
namespace hid {
inline constexpr int kReturn = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44;
inline constexpr int kF1 = 58, kF2 = 59, kF10 = 67, kF11 = 68, kF12 = 69;
inline constexpr int kInsert = 73, kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77,
                     kPageDown = 78, kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
inline constexpr int kKeypadEnter = 88, kKeypad1 = 89, kKeypad9 = 97, kKeypad0 = 98;
inline constexpr int kLeftCtrl = 224, kRightGui = 231, kCapsLock = 57, kNumLock = 83,
                     kScrollLock = 71, kAltGr = 257;
}  // namespace hid

// Keys the window keeps for itself; they never reach the program.
enum class HostKey {
    None,
    ToggleFullscreen,  // Alt+Enter
    Screenshot,        // F12, with or without a modifier
    Help,              // F1: the help overlay shown or put away
    KeyboardPointer,   // F2: the keyboard pointer on or off
    Undo,              // Ctrl+Z
    Redo,              // Ctrl+Y, Ctrl+Shift+Z
};

// Ctrl+Z takes a move back, Ctrl+Y and Ctrl+Shift+Z put it back, by the letter the keyboard
// layout gives the key (so Ctrl+Z is where the layout has its Z). `letter` is that letter in
// lower case, 0 for a key without one. None for every other key.
HostKey editKey(char letter, bool ctrl, bool shift, bool alt);

// Shift, Ctrl, Alt, the logo keys and the lock keys: pressing one alone is not a key press for
// anyone waiting for a key.
bool isModifierKey(int usage);

// Turns the window's keyboard events into the program's key texts. Characters come from the
// window's text input, so that shift and the keyboard layout work; a key press gives a text by
// itself only for keys without a character (Enter, Esc, Backspace, Tab, the cursor block, F3 to
// F11: a zero and the PC scan code) and for the keypad's digits, which are digits whatever the
// state of NumLock. Alt+Enter, F1, F2 and F12 are the window's own keys.
class KeyTranslator {
  public:
    struct Press {
        HostKey host = HostKey::None;
        std::vector<std::string> keys;
    };

    Press keyDown(int usage, bool alt);
    // Text typed: one key text per character, control characters dropped. A keypad digit's own
    // echo through text input (NumLock on) is dropped, as its key press gave the digit already.
    std::vector<std::string> textInput(std::string_view utf8);

  private:
    std::string echo_;
};

}  // namespace gx
