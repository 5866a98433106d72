// The mouse driver behind interrupt 0x33: one switch on the function number in AX over the
// driver's state. Only the functions the program uses are served; any other is ignored and leaves
// the registers as they were.
#include "machine/mouse_driver.h"

#include <algorithm>

namespace gx {

void MouseDriver::reset() {
    s_.visibility = -1;
    s_.x = (kXMax + 1) / 2;
    s_.y = (kYMax + 1) / 2;
    s_.xMin = 0;
    s_.xMax = kXMax;
    s_.yMin = 0;
    s_.yMax = kYMax;
    s_.mickeysX = kDefaultMickeysX;
    s_.mickeysY = kDefaultMickeysY;
}

void MouseDriver::powerOn() {
    reset();
    s_.buttons = 0;
}

void MouseDriver::hostMotion(int pixelX, int pixelY) {
    s_.x = std::clamp(std::clamp(pixelX, 0, kScreenWidth - 1) * 2, s_.xMin, s_.xMax);
    s_.y = std::clamp(std::clamp(pixelY, 0, kScreenHeight - 1), s_.yMin, s_.yMax);
}

void MouseDriver::hostButtons(int bits) {
    s_.buttons = bits & 3;
}

void MouseDriver::interrupt(int number, int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) {
    if (number != 0x33) return;
    // No driver: the interrupt returns at once, so the reset's AX comes back as the caller's 0
    // and every register stays as it was.
    if (!present_) return;
    switch (static_cast<uint16_t>(ax)) {
        case 0x0000:  // reset and detect
            reset();
            ax = -1;
            bx = 2;  // two buttons
            break;
        case 0x0001:  // show pointer: the counter never rises above shown
            if (s_.visibility < 0) ++s_.visibility;
            break;
        case 0x0002:  // hide pointer
            --s_.visibility;
            break;
        case 0x0003:  // position and buttons
            bx = static_cast<int16_t>(s_.buttons);
            cx = static_cast<int16_t>(s_.x);
            dx = static_cast<int16_t>(s_.y);
            break;
        case 0x0004:  // set position, kept inside the ranges
            s_.x = std::clamp<int>(cx, s_.xMin, s_.xMax);
            s_.y = std::clamp<int>(dx, s_.yMin, s_.yMax);
            break;
        case 0x0007:  // horizontal range; the pointer is moved into it
            s_.xMin = std::min<int>(cx, dx);
            s_.xMax = std::max<int>(cx, dx);
            s_.x = std::clamp(s_.x, s_.xMin, s_.xMax);
            break;
        case 0x0008:  // vertical range
            s_.yMin = std::min<int>(cx, dx);
            s_.yMax = std::max<int>(cx, dx);
            s_.y = std::clamp(s_.y, s_.yMin, s_.yMax);
            break;
        case 0x000F:  // mickeys per 8 pixels: kept, but the host reports places, not motion
            s_.mickeysX = cx;
            s_.mickeysY = dx;
            break;
        default:
            break;
    }
}

}  // namespace gx
