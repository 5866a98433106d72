// The help overlay: every control of the window (the mouse, the game's keys, the keyboard
// pointer, a gamepad, touch, undo and redo, full screen, screenshots, the sound, the options
// screen, the help itself), by the keys and buttons the player has them on, on one page in the
// machine's font, a line of the page every 10 pixels so that a gap of two pixel rows keeps each
// line's descenders off the next, with a margin all round. The window draws it over the frame it
// presents, never into the screen, so that screenshots and recordings never hold it. It is shown
// once on the first start; a file in the user's configuration folder remembers that it has been.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gx {

// One line of the page: a label in the accent colour at column 1 and its text at column
// kHelpTextColumn, or, without a label, a text from column 1. Each line is whole: a section's
// text never runs on into the next one's line.
struct HelpLine {
    std::string label;
    std::string text;
    int column = 1;
    bool windowOnly = false;  // a control the page leaves to the browser (F12, F9 to F11)
};
inline constexpr int kHelpTextColumn = 8;
// Where the lines stand: the first line's top row, and a line every kHelpLinePitch rows; a page of
// more lines than kHelpPageLines has them every kHelpLinePitch - 1 rows (a gap of one row), and
// holds kHelpMostLines at most.
inline constexpr int kHelpTop = 5, kHelpLinePitch = 10, kHelpPageLines = 19, kHelpMostLines = 21;

// The names of the keys and the pad's buttons the help shows for the window's own controls: the
// table's and the default layout's, or the player's; "" for one that has none, which the help
// leaves out.
struct HelpKeys {
    std::string help = "F1", options = "F3", keyboardPointer = "F2", fullscreen = "Alt+Enter",
                screenshot = "F12", mute = "F9", volumeDown = "F10", volumeUp = "F11",
                undo = "Ctrl+Z", redo = "Ctrl+Y";
    std::string padLeft = "A", padRight = "B", padDrop = "RB", padYes = "Y", padNo = "X",
                padNewGame = "Start", padLeave = "Back", padHelp = "LB", padOptions = "Guide";
    bool operator==(const HelpKeys&) const = default;
};

// The page's lines with the default keys (the page's help is these), and with the player's: where
// their long names would carry the page past its foot, those longer than a few letters are left
// out and a line says the options screen shows them.
const std::vector<HelpLine>& helpLines();
std::vector<HelpLine> helpLines(const HelpKeys& keys);

// The page's colours.
struct HelpRgb {
    uint8_t r, g, b;
};
inline constexpr HelpRgb kHelpPaper{12, 16, 40}, kHelpInk{200, 200, 200}, kHelpAccent{255, 215, 80},
    kHelpDim{80, 84, 110};

// Those colours in the frame's pixel format; by default 0xAARRGGBB.
struct HelpColours {
    uint32_t paper = argb(kHelpPaper);
    uint32_t ink = argb(kHelpInk);
    uint32_t accent = argb(kHelpAccent);
    uint32_t dim = argb(kHelpDim);  // what is off

    static constexpr uint32_t argb(HelpRgb c) {
        return 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
};

// Draws a text in the machine's font into a 320x200 frame, its first glyph's top-left at (x, y);
// glyphs past the frame's edges are left out.
void drawText(std::span<uint32_t> frame, const std::string& text, int x, int y, uint32_t ink);

// Draws lines in the page's look over a whole 320x200 frame: its paper, a line every
// kHelpLinePitch rows from kHelpTop (closer for a long page; lines past the frame's foot are left
// out), labels in the accent colour.
void drawPage(std::span<uint32_t> frame, const std::vector<HelpLine>& lines,
              const HelpColours& colours = {});

// The rows between the lines of a page of `lines` lines.
constexpr int helpLinePitch(size_t lines) {
    return lines <= static_cast<size_t>(kHelpPageLines) ? kHelpLinePitch : kHelpLinePitch - 1;
}

// A line of a page laid out by hand (the options screen): texts at their columns, each in the
// ink or the accent colour.
struct PageLine {
    struct Part {
        int column = 1;
        std::string text;
        bool accent = false;
        bool operator==(const Part&) const = default;
    };
    std::vector<Part> parts;
    bool operator==(const PageLine&) const = default;
};

// Draws such lines over a whole 320x200 frame in the page's look, as drawPage places its lines.
void drawPageLines(std::span<uint32_t> frame, const std::vector<PageLine>& lines,
                   const HelpColours& colours = {});

// Draws the help's page over a whole 320x200 frame.
void drawHelpOverlay(std::span<uint32_t> frame, const HelpKeys& keys = {},
                     const HelpColours& colours = {});

// The file that remembers that the help has been shown: seen-help in the user's configuration
// folder; none without a home.
std::optional<std::string> helpSeenFile();

// Whether the help is due at this start: the file does not exist yet. It is then written
// (folders and all) so that the next start goes straight to the game; a file that cannot be
// written only means the help shows again next time. Without a file, the help is not shown.
bool helpDueOnce(const std::optional<std::string>& seenFile);

}  // namespace gx
