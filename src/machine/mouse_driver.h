// Our stand-in for the mouse driver behind interrupt 0x33.
#pragma once

#include <cstdint>

namespace gx {

// Something that answers a software interrupt with the four register words, writing back what
// the service returns, as the gateway's thunks would.
class InterruptService {
  public:
    virtual ~InterruptService() = default;
    virtual void interrupt(int number, int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) = 0;
};

// The driver in the 320x200 mode: x in driver units 0..639 (two a pixel), y 0..199. Functions:
//   0  reset: AX = -1, BX = 2 buttons; pointer hidden (counter -1), centred at (320, 100), full
//      ranges, default ratio 8/16 mickeys per 8 pixels
//   1  show: raises the visibility counter, never above 0 (shown)
//   2  hide: lowers the counter
//   3  status: BX buttons (bit 0 left, bit 1 right), CX x, DX y
//   4  set position CX, DX, clamped to the ranges
//   7  horizontal range CX..DX (either order); 8  vertical range. The pointer is moved into the
//      new range, and host motion is clamped to it.
//   15 ratio CX, DX: kept only; the host reports places, not motion, so it changes nothing.
// Other functions and other interrupt numbers are ignored, the registers left as they were.
class MouseDriver : public InterruptService {
  public:
    static constexpr int kXMax = 639;
    static constexpr int kYMax = 199;
    static constexpr int kScreenWidth = 320;
    static constexpr int kScreenHeight = 200;
    static constexpr int kDefaultMickeysX = 8;
    static constexpr int kDefaultMickeysY = 16;

    // An absent driver answers the reset with 0 and ignores every other call.
    void setPresent(bool present) { present_ = present; }
    bool present() const { return present_; }

    // Host side: the pointer's place over the 320x200 picture, in pixels (clamped to it), and
    // the buttons (bit 0 left, bit 1 right). The place becomes x = 2 * pixelX, y = pixelY,
    // clamped to the driver's ranges.
    void hostMotion(int pixelX, int pixelY);
    void hostButtons(int bits);
    // The state at power-on: as the reset leaves it, no button down; present or absent as before.
    void powerOn();

    // For drawing the pointer: whether it is shown and where (in pixels).
    bool pointerShown() const { return visibility_ >= 0; }
    int pointerPixelX() const { return x_ / 2; }
    int pointerPixelY() const { return y_; }

    void interrupt(int number, int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) override;

    // Driver state, readable for tests.
    int visibility() const { return visibility_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int buttons() const { return buttons_; }
    int xMin() const { return xMin_; }
    int xMax() const { return xMax_; }
    int yMin() const { return yMin_; }
    int yMax() const { return yMax_; }
    int mickeysX() const { return mickeysX_; }
    int mickeysY() const { return mickeysY_; }

  private:
    void reset();

    bool present_ = true;
    int visibility_ = -1;    // shown at 0; each hide lowers it, each show raises it up to 0
    int x_ = 320, y_ = 100;  // driver units: x 0..639, y 0..199
    int buttons_ = 0;
    int xMin_ = 0, xMax_ = kXMax, yMin_ = 0, yMax_ = kYMax;
    int mickeysX_ = kDefaultMickeysX, mickeysY_ = kDefaultMickeysY;
};

}  // namespace gx
