// One finger on a touch screen worked as a mouse: a tap, a long press, a drag. A pure rule,
// checked without a display; times are nanoseconds, places picture pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "host/picture/geometry.h"

namespace gx {

// One finger on a touch screen: the pointer follows it; lifted again soon, without having
// travelled, it was a tap: the left button pressed and let go there; held still for
// kLongPressNs it holds the right button until it is lifted. A finger that travels more than
// kTouchSlop pixels only moves the pointer.
inline constexpr uint64_t kLongPressNs = 500'000'000;
inline constexpr int kTouchSlop = 4;

class TouchGesture {
  public:
    struct Act {
        enum Kind { Move, Buttons } kind = Move;
        PixelSpot at;  // Move
        int mask = 0;  // Buttons: the buttons the touch now holds
        bool operator==(const Act&) const = default;
    };

    std::vector<Act> down(uint64_t ns, PixelSpot at);
    std::vector<Act> motion(uint64_t ns, PixelSpot at);
    std::vector<Act> up(uint64_t ns);
    // The long press, once it is due.
    std::vector<Act> tick(uint64_t ns);
    // When tick next has something to do; 0 when nothing waits.
    uint64_t dueNs() const;
    bool active() const { return down_; }

  private:
    bool down_ = false;
    bool travelled_ = false;
    bool pressed_ = false;  // the long press holds the right button
    uint64_t downNs_ = 0;
    PixelSpot start_;
};

}  // namespace gx
