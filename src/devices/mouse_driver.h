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

class MouseDriver : public InterruptService {
public:
    // An absent driver answers the reset with 0 and ignores every other call.
    void setPresent(bool present) { present_ = present; }
    bool present() const { return present_; }

    // Host side: the pointer's place over the 320x200 picture, in pixels (clamped to it), and
    // the buttons (bit 0 left, bit 1 right).
    void hostMotion(int pixelX, int pixelY);
    void hostButtons(int bits);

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

private:
    void reset();

    bool present_ = true;
    int visibility_ = -1;  // shown at 0; each hide lowers it, each show raises it up to 0
    int x_ = 320, y_ = 100;  // driver units: x 0..639, y 0..199
    int buttons_ = 0;
    int xMin_ = 0, xMax_ = 639, yMin_ = 0, yMax_ = 199;
    int mickeysX_ = 8, mickeysY_ = 16;
};

}  // namespace gx
