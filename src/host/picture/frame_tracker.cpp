/*
 * Decides whether a frame is worth showing by comparing it with a record of the last one shown.
 * changed keeps answering true until the host reports back through shown, which clears the redraw
 * request and updates the record.
 */
#include "host/picture/frame_tracker.h"

namespace gx {

bool FrameTracker::changed(const Screen& screen, PointerState pointer, int overlay,
                           bool overlayCovers) {
    if (redrawNeeded_ || overlay != shownOverlay_) return true;
    if (overlayCovers) return false;
    if (pointer != shownPointer_) return true;
    if (screen.changeCount() == shownChangeCount_) return false;
    if (!screenDiffers(screen)) {
        // Drawn again the same: nothing to compare until the next change.
        shownChangeCount_ = screen.changeCount();
        return false;
    }
    return true;
}

bool FrameTracker::screenDiffers(const Screen& screen) const {
    // Equal counts settle it without comparing the pixels and the palette, which is the costly
    // part.
    return screen.changeCount() != shownChangeCount_ &&
           (screen.pixels() != shownPixels_ || screen.palette() != shownPalette_);
}

void FrameTracker::shown(const Screen& screen, PointerState pointer, bool screenTaken,
                         int overlay) {
    redrawNeeded_ = false;
    shownChangeCount_ = screen.changeCount();
    if (screenTaken) {
        shownPixels_ = screen.pixels();
        shownPalette_ = screen.palette();
    }
    shownPointer_ = pointer;
    shownOverlay_ = overlay;
}

}  // namespace gx
