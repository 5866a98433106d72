// The keyboard pointer: which keys move the pointer and hold its buttons while it is on. A pure
// rule, checked without a display.
#pragma once

#include <string>

#include "host/input/steps.h"
#include "host/keys/keys.h"

namespace gx {

// What a key does while the keyboard pointer is on: the arrows and the keypad's digits around 5
// move the pointer (a square, with Shift a pixel; the keypad's corners diagonally), Space holds
// the left button and Enter the right one. Every other key goes to the program as before.
struct PointerKey {
    enum Kind { None, Move, Button } kind = None;
    int dx = 0, dy = 0;  // Move: the step
    bool fine = false;   // Move: a pixel at a time
    int button = 0;      // Button: 1 left, 2 right
    bool operator==(const PointerKey&) const = default;
};
PointerKey keyboardPointerKey(int usage, bool shift);

// The window's title, which says whether the keyboard pointer is on and which key ends it.
std::string windowTitle(bool keyboardPointer);

}  // namespace gx
