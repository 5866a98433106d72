// The events the page queues for the web host: their kinds, each with what it holds, and what a
// key is to the page (gx_web_key's answer, from the window's keys table). The key events'
// modifier bits are keymod's (host/keys/keys.h). The page's script takes them from these lines
// when it is built
// (page_constants.mjs writes them into a module of its own), so each is a plain
// `inline constexpr int` line.
#pragma once

namespace gx::page_events {

inline constexpr int kNone = 0;
// Picture pixel x, y: the mouse or a pen moved.
inline constexpr int kMotion = 1;
// Button bit (1 left, 2 right), 1 down or 0 up, picture pixel x, y.
inline constexpr int kButton = 2;
// HID usage, modifiers (keymod's bits), ms.
inline constexpr int kKeyDown = 3;
// One character: its code point.
inline constexpr int kText = 4;
// A data set dropped, a journal opened: the run ends for the next.
inline constexpr int kNewRun = 5;
// The canvas must be drawn again (it was resized or lost).
inline constexpr int kRedraw = 6;
// HID usage, ms.
inline constexpr int kKeyUp = 7;
// 0 down, 1 moved, 2 lifted; the finger's id; picture pixel x, y; ms.
inline constexpr int kFinger = 8;
// The pad's id.
inline constexpr int kPadAdded = 9;
inline constexpr int kPadRemoved = 10;
// The pad's id, its button (PadButton's order), 1 down or 0 up, ms.
inline constexpr int kPadButton = 11;
// The pad's id, 0 the left stick's x or 1 its y, -32768..32767.
inline constexpr int kPadAxis = 12;
// 1 undo, 2 redo: the page's buttons.
inline constexpr int kEdit = 13;
// 1 the page showed the help, 0 it put it away.
inline constexpr int kHelp = 14;
// A room's message came: the program takes it at its poll.
inline constexpr int kRoom = 15;

// What a key is to the page: the host's, the browser's, one that only puts the help away, or one
// of the page's own (window_keys.h's PageKeyUse, in its order).
inline constexpr int kKeyHost = 0, kKeyBrowser = 1, kKeyHelpAway = 2, kKeyHelp = 3,
                     kKeyFullscreen = 4, kKeyUndo = 5, kKeyRedo = 6;

}  // namespace gx::page_events
