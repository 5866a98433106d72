// The window's keys, one table for the window and the page: which key does what, which ones work
// under the help, and which ones the page leaves to the browser or does itself. A key matches the
// first row whose key it is and whose modifiers it holds; the window looks only at the rows with
// a key of its own, the page at every row, before any key reaches its host.
#pragma once

#include "host/keys/keys.h"

namespace gx {

// What the page does with a key before its host sees it.
enum class PageKey {
    Host,        // the host's: the row's key, or the program's key
    Browser,     // left to the browser (its reload, full screen, tools, Tab between the buttons)
    HelpScroll,  // the browser's while the help shows, which it scrolls; else the host's
    Own,         // the page does the row's key itself, at once (the help, full screen, undo, redo)
};

// One key a row. `usage`: the key's HID usage, or 0 for a key by its `letter` (the one the layout
// gives it, lower case), or for any key with the modifiers when the letter is 0 too. `held` and
// `free`: the keymod bits that must be held and must not be (the others may be). `key`: what the
// host does (None: the row is the page's alone). `anytime`: it works under the help, which stays,
// while a code is asked for and under the fatal report. `windowOnly`: only the window has it (it
// plays the sound itself, and has the options screen); in the page the key is the program's.
struct WindowKey {
    int usage;
    char letter;
    int held;
    int free;
    HostKey key;
    bool anytime;
    bool windowOnly;
    PageKey page;
};

// clang-format off
inline constexpr WindowKey kWindowKeys[] = {
    // usage            letter held                           free                            key                        anytime window page
    {hid::kF1,          0,     0,                             0,                              HostKey::Help,             false,  false, PageKey::Own},
    {hid::kReturn,      0,     keymod::kAlt,                  0,                              HostKey::ToggleFullscreen, true,   false, PageKey::Own},
    {hid::kKeypadEnter, 0,     keymod::kAlt,                  0,                              HostKey::ToggleFullscreen, true,   false, PageKey::Own},
    {0,                 0,     keymod::kGui,                  0,                              HostKey::None,             false,  false, PageKey::Browser},
    {hid::kF5,          0,     0,                             0,                              HostKey::None,             false,  false, PageKey::Browser},
    {hid::kTab,         0,     0,                             0,                              HostKey::None,             false,  false, PageKey::Browser},
    {hid::kF11,         0,     0,                             0,                              HostKey::VolumeUp,         true,   true,  PageKey::Browser},
    {hid::kF12,         0,     0,                             0,                              HostKey::Screenshot,       true,   false, PageKey::Browser},
    {0,                 'z',   keymod::kCtrl,                 keymod::kAlt | keymod::kShift,  HostKey::Undo,             false,  false, PageKey::Own},
    {0,                 'z',   keymod::kCtrl | keymod::kShift, keymod::kAlt,                  HostKey::Redo,             false,  false, PageKey::Own},
    {0,                 'y',   keymod::kCtrl,                 keymod::kAlt | keymod::kShift,  HostKey::Redo,             false,  false, PageKey::Own},
    {0,                 0,     keymod::kCtrl,                 0,                              HostKey::None,             false,  false, PageKey::Browser},
    {hid::kF2,          0,     0,                             0,                              HostKey::KeyboardPointer,  false,  false, PageKey::Host},
    {hid::kF3,          0,     0,                             0,                              HostKey::Options,          false,  true,  PageKey::Host},
    {hid::kF9,          0,     0,                             0,                              HostKey::Mute,             true,   true,  PageKey::Host},
    {hid::kF10,         0,     0,                             0,                              HostKey::VolumeDown,       true,   true,  PageKey::Host},
    {0,                 'r',   0,                             keymod::kCtrl | keymod::kAlt,   HostKey::TakeUpLastGame,   false,  false, PageKey::Host},
    {hid::kUp,          0,     0,                             0,                              HostKey::None,             false,  false, PageKey::HelpScroll},
    {hid::kDown,        0,     0,                             0,                              HostKey::None,             false,  false, PageKey::HelpScroll},
    {hid::kPageUp,      0,     0,                             0,                              HostKey::None,             false,  false, PageKey::HelpScroll},
    {hid::kPageDown,    0,     0,                             0,                              HostKey::None,             false,  false, PageKey::HelpScroll},
    {hid::kHome,        0,     0,                             0,                              HostKey::None,             false,  false, PageKey::HelpScroll},
    {hid::kEnd,         0,     0,                             0,                              HostKey::None,             false,  false, PageKey::HelpScroll},
};
// clang-format on

// Whether a key matches a row: its key (by usage, or by letter), and the modifiers the row wants
// held and free.
bool matchesRow(const WindowKey& row, int usage, char letter, int mods);

// What the page does with a key pressed, by the table: while the help shows, the browser's keys
// and those that scroll it stay the browser's, and so do a modifier alone and a held key's
// repeat; every other key puts the help away and goes no further. The numbers are the page's
// script's (gx_web_key).
enum class PageKeyUse {
    Host = 0,         // handed to the host
    Browser = 1,      // left to the browser
    PutHelpAway = 2,  // the key only puts the help away
    // The page's own, which it does itself:
    Help = 3,
    Fullscreen = 4,
    Undo = 5,
    Redo = 6,
};
PageKeyUse pageKeyUse(int usage, char letter, int mods, bool helpOpen);

}  // namespace gx
