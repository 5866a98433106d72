// Presenting: the screen through its palette, the window's marks, the driver's pointer or the
// help drawn over it, and the frame shown. Two ways to show a frame: the window's own surface
// (shared memory on X11) with our own scaling, updating only the rectangles that changed, so that a
// pointer moving over a still picture costs next to nothing; and, where the window gives no surface
// of 32-bit pixels, a renderer with a streaming texture, drawing the whole window at every frame.
//
// Touches: the window's surface or renderer. Reads: the screen, the pointer's state.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/overlay/code_prompt.h"
#include "host/overlay/help_overlay.h"
#include "host/overlay/indicators.h"
#include "host/picture/frame_tracker.h"
#include "host/picture/geometry.h"
#include "host/window/sdl_window.h"
#include "machine/screen.h"

namespace gx {

// What is drawn over the picture: a code asked for, the options screen or the help, which cover
// it all, or a notice of a few lines; and the window's marks in the margin.
struct Overlays {
    bool help = false;
    HelpKeys helpKeys = {};                            // the keys the help names
    const std::vector<PageLine>* options = nullptr;    // the options screen's lines; none when null
    int optionsSerial = 0;                             // a new number whenever they change
    std::optional<PixelSpot> optionsArrow = {};        // the mouse's arrow over them
    const CodePrompt* prompt = nullptr;                // none when null
    int promptSerial = 0;                              // a new number whenever the prompt changes
    const std::vector<std::string>* notice = nullptr;  // none when null or empty
    int noticeSerial = 0;                              // a new number for each notice
    IndicatorState indicators = {};
};

class Presenter {
  public:
    // Throws std::runtime_error when the window can be drawn into neither way.
    Presenter(SdlWindow& window, bool aspect);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    bool frameChanged(const Screen& screen, PointerState pointer, const Overlays& overlays);
    // Shows the frame; false when there was nothing to draw into just now (it is tried again at
    // the next frame).
    bool present(const Screen& screen, PointerState pointer, const Overlays& overlays);
    // The picture stretched to 4:3, or square: drawn again in full.
    void setAspect(bool aspect) {
        aspect_ = aspect;
        surfaceLost_ = true;
    }
    // The window's size changed: its surface is fetched again and drawn in full.
    void sizeChanged() { surfaceLost_ = true; }
    // The window must be drawn again in full.
    void redraw() { tracker_.redraw(); }

  private:
    void presentToSurface();
    Rect surfacePlace() const;
    SDL_Rect scaleIntoSurface(const Rect& band, const std::vector<uint32_t>& from);
    void drawArrow(std::vector<uint32_t>& into, const PointerState& pointer);
    HelpColours colours() const;
    void presentPointerMove(const PointerState& pointer);
    void presentWithRenderer();

    SdlWindow& window_;
    bool aspect_;
    SDL_Surface* surface_ = nullptr;
    bool surfaceLost_ = true;  // a resize frees the surface: it is fetched again, drawn in full
    Rect placed_;              // the picture's place in the surface
    std::vector<int> columnMap_, rowMap_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;

    FrameTracker tracker_;
    // The screen through the palette in the target's pixel format (kept while the screen stays
    // the same), the frame composed from it and the pointer, and that frame as last shown.
    std::vector<uint32_t> picture_;
    bool pictureStale_ = true;
    // The marks drawn into the picture, so that a pointer moving over them costs no more.
    IndicatorState pictureIndicators_;
    std::vector<uint32_t> frame_;
    std::vector<uint32_t> shownFrame_;
};

}  // namespace gx
