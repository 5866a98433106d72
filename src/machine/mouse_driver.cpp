// The mouse driver behind interrupt 0x33: one switch on the function number in AX over the
// driver's state. Only the functions the program uses are served; any other is ignored and leaves
// the registers as they were.
#include "machine/mouse_driver.h"

#include <algorithm>

namespace gx {

void MouseDriver::reset() {
    visibility_ = -1;
    x_ = (kXMax + 1) / 2;
    y_ = (kYMax + 1) / 2;
    xMin_ = 0;
    xMax_ = kXMax;
    yMin_ = 0;
    yMax_ = kYMax;
    mickeysX_ = kDefaultMickeysX;
    mickeysY_ = kDefaultMickeysY;
}

void MouseDriver::powerOn() {
    reset();
    buttons_ = 0;
}

void MouseDriver::hostMotion(int pixelX, int pixelY) {
    x_ = std::clamp(std::clamp(pixelX, 0, kScreenWidth - 1) * 2, xMin_, xMax_);
    y_ = std::clamp(std::clamp(pixelY, 0, kScreenHeight - 1), yMin_, yMax_);
}

void MouseDriver::hostButtons(int bits) {
    buttons_ = bits & 3;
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
            if (visibility_ < 0) ++visibility_;
            break;
        case 0x0002:  // hide pointer
            --visibility_;
            break;
        case 0x0003:  // position and buttons
            bx = static_cast<int16_t>(buttons_);
            cx = static_cast<int16_t>(x_);
            dx = static_cast<int16_t>(y_);
            break;
        case 0x0004:  // set position, kept inside the ranges
            x_ = std::clamp<int>(cx, xMin_, xMax_);
            y_ = std::clamp<int>(dx, yMin_, yMax_);
            break;
        case 0x0007:  // horizontal range; the pointer is moved into it
            xMin_ = std::min<int>(cx, dx);
            xMax_ = std::max<int>(cx, dx);
            x_ = std::clamp(x_, xMin_, xMax_);
            break;
        case 0x0008:  // vertical range
            yMin_ = std::min<int>(cx, dx);
            yMax_ = std::max<int>(cx, dx);
            y_ = std::clamp(y_, yMin_, yMax_);
            break;
        case 0x000F:  // mickeys per 8 pixels: kept, but the host reports places, not motion
            mickeysX_ = cx;
            mickeysY_ = dx;
            break;
        default:
            break;
    }
}

}  // namespace gx
