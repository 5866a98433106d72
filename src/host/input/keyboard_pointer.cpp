/*
 * Turns a key into a pointer step or a button press, without keeping state or moving anything
 * itself; the caller applies the PointerKey it gets back.
 */
#include "host/input/keyboard_pointer.h"

namespace gx {

PointerKey keyboardPointerKey(int usage, bool shift) {
    auto move = [shift](int dx, int dy) {
        // Shift gives single steps for fine placing; otherwise one press covers kSquareStep.
        const int step = shift ? 1 : kSquareStep;
        return PointerKey{PointerKey::Move, dx * step, dy * step, shift, 0};
    };
    switch (usage) {
        case hid::kUp:
            return move(0, -1);
        case hid::kDown:
            return move(0, 1);
        case hid::kLeft:
            return move(-1, 0);
        case hid::kRight:
            return move(1, 0);
        case hid::kSpace:
            return {PointerKey::Button, 0, 0, false, 1};
        case hid::kReturn:
        case hid::kKeypadEnter:
            return {PointerKey::Button, 0, 0, false, 2};
        default:
            break;
    }
    // The keypad's digits but 5 (the program's pick-up key), as they lie around it.
    if (usage >= hid::kKeypad1 && usage <= hid::kKeypad9 && usage != hid::kKeypad1 + 4) {
        const int digit = usage - hid::kKeypad1;  // 0 for 1 .. 8 for 9
        // Column and row come from the remainder and quotient by 3, with y growing downwards: 7 is
        // digit 6, giving -1, -1, up and left.
        return move(digit % 3 - 1, 1 - digit / 3);
    }
    return {};
}

std::string windowTitle(bool keyboardPointer) {
    return keyboardPointer ? "Gambolix - keyboard pointer on (F2)" : "Gambolix";
}

}  // namespace gx
