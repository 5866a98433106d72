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
    bool pointerShown() const { return s_.visibility >= 0; }
    int pointerPixelX() const { return s_.x / 2; }
    int pointerPixelY() const { return s_.y; }

    void interrupt(int number, int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) override;

    // The driver's state: everything but whether it is present, which belongs to the PC.
    struct State {
        int visibility = -1;   // shown at 0; each hide lowers it, each show raises it up to 0
        int x = 320, y = 100;  // driver units: x 0..639, y 0..199
        int buttons = 0;
        int xMin = 0, xMax = kXMax, yMin = 0, yMax = kYMax;
        int mickeysX = kDefaultMickeysX, mickeysY = kDefaultMickeysY;
    };
    State save() const { return s_; }
    void restore(const State& s) { s_ = s; }

    // Driver state, readable for tests.
    int visibility() const { return s_.visibility; }
    int x() const { return s_.x; }
    int y() const { return s_.y; }
    int buttons() const { return s_.buttons; }
    int xMin() const { return s_.xMin; }
    int xMax() const { return s_.xMax; }
    int yMin() const { return s_.yMin; }
    int yMax() const { return s_.yMax; }
    int mickeysX() const { return s_.mickeysX; }
    int mickeysY() const { return s_.mickeysY; }

  private:
    void reset();

    bool present_ = true;
    State s_;
};

}  // namespace gx
