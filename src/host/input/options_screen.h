// The options screen: the window's settings (the scale, the aspect, full screen, the volume and
// muting, the keyboard pointer, what F12 saves, the games kept), its own keys and the pad's
// buttons, on three pages in the help's look, changed with keys, a pad or the mouse. Pure: the
// input router hands it the player's presses and clicks with the values as they stand, and it
// changes those values and says which settings to write; the window draws its lines over the
// frame it presents, never into the screen, so that no screenshot or recording holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/input/pad_buttons.h"
#include "host/keys/key_bindings.h"
#include "host/overlay/help_overlay.h"
#include "host/picture/geometry.h"

namespace gx {

// What the screen shows and changes, as the window has it now.
struct OptionValues {
    int scale = 0;          // 0: auto, the largest that fits the desktop comfortably
    int largestScale = 16;  // the largest scale whose window fits the desktop
    bool aspect = true;     // 4:3; false: square pixels
    bool fullscreen = false;
    int volume = 100;  // percent
    bool muted = false;
    bool keyboardPointer = false;
    bool shotOfScreen = false;  // F12 saves the bare screen, not the picture
    int keptJournals = 20;
    KeyBindings keys;
    PadLayout pad;
    // The settings the command line gave for this session, by their keys in the settings file.
    std::set<std::string> fromCommandLine;
    // Whether a change is written to the settings file; false when it cannot be (a broken file,
    // no home), and a change lasts this session only.
    bool saved = true;
};

// A setting to write, by its key in the settings file and its value as the file writes it.
struct OptionChange {
    std::string setting, value;
    bool operator==(const OptionChange&) const = default;
};

// One line of the page.
using OptionsLine = PageLine;

class OptionsScreen {
  public:
    enum class Page { Settings, Keys, Pad };

    bool open() const { return open_; }
    // Shown (on the page and row it was left at) or put away; a key or button being asked for is
    // given up.
    void show(bool open);
    Page page() const { return page_; }
    int row() const { return row_; }
    // Whether it is waiting for the key or the pad's button a row is to have.
    bool asking() const { return asking_; }

    // What a press did: the settings to write, in order, and whether the screen put itself away.
    struct Outcome {
        std::vector<OptionChange> changes;
        bool close = false;
    };
    // A key pressed: its HID usage, the layout's letter, the keymod bits, and the host's key it
    // is (the options screen's own key puts the screen away).
    Outcome key(int usage, char letter, int mods, HostKey host, OptionValues& values);
    // A pad's button pressed, taken by the role `values.pad` gives it.
    Outcome padButton(PadButton button, OptionValues& values);
    // A click (1 left, 2 right) at a picture pixel.
    Outcome click(PixelSpot at, int button, OptionValues& values);
    // The mouse moved: its arrow shows until a key is pressed (a click chooses a row).
    void motion(PixelSpot at);

    // The page as it is drawn, and where the mouse's arrow is drawn over it.
    std::vector<OptionsLine> lines(const OptionValues& values) const;
    std::optional<PixelSpot> arrow() const { return arrow_; }

  private:
    struct Row;
    static const std::vector<Row>& rows(Page page);
    const Row& current() const;
    void moveRow(int by);
    void turnPage(int by);
    // The chosen row changed one step (`by` -1 or 1; `wrap` goes round from the last value to the
    // first), set to none, or to its default.
    Outcome step(int by, bool wrap, OptionValues& values);
    Outcome activate(OptionValues& values);
    Outcome clear(bool toDefault, OptionValues& values);
    // Which row of the page, or which of the top line's words, a picture pixel is on.
    int lineAt(PixelSpot at) const;

    bool open_ = false;
    Page page_ = Page::Settings;
    int row_ = 0;
    bool asking_ = false;
    std::optional<PixelSpot> arrow_;
};

// The names the help shows for the window's keys and the pad's buttons, as the player has them.
HelpKeys helpKeysOf(const KeyBindings& keys, const PadLayout& pad);

}  // namespace gx
