// The frame as a host last showed it, to tell a new frame from the same pixels drawn again: the
// program redraws two squares and the title line on every pass, and only a real difference, a
// moved pointer or a change of what is drawn over the picture is worth showing.
#pragma once

#include <array>
#include <cstdint>

#include "machine/mouse_driver.h"
#include "machine/screen.h"

namespace gx {

// The driver's pointer as the frame shows it; a hidden pointer has no place.
struct PointerState {
    bool shown = false;
    int x = 0, y = 0;
    bool operator==(const PointerState&) const = default;

    static PointerState of(const MouseDriver& mouse) {
        if (!mouse.pointerShown()) return {};
        return {true, mouse.pointerPixelX(), mouse.pointerPixelY()};
    }
};

class FrameTracker {
  public:
    // Whether the frame to show differs from the one shown: a redraw asked for, another
    // `overlay` (0: none; an overlay that covers the picture hides the screen and the pointer),
    // the pointer moved, or pixels or palette that differ.
    bool changed(const Screen& screen, PointerState pointer, int overlay = 0,
                 bool overlayCovers = false);
    // Whether the screen's pixels or palette differ from those shown.
    bool screenDiffers(const Screen& screen) const;
    // The frame has been shown; `screenTaken` when its pixels were taken from the screen anew.
    void shown(const Screen& screen, PointerState pointer, bool screenTaken, int overlay = 0);

    // The whole frame must be drawn again (a window resized, a canvas lost).
    void redraw() { redrawNeeded_ = true; }
    bool redrawNeeded() const { return redrawNeeded_; }
    PointerState shownPointer() const { return shownPointer_; }
    int shownOverlay() const { return shownOverlay_; }

  private:
    bool redrawNeeded_ = true;
    uint64_t shownChangeCount_ = ~0ULL;
    Screen::Pixels shownPixels_{};
    std::array<Rgb6, 256> shownPalette_{};
    PointerState shownPointer_;
    int shownOverlay_ = 0;
};

}  // namespace gx
