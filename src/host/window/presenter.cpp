#include "host/window/presenter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/overlay/help_overlay.h"
#include "host/overlay/notice.h"
#include "host/overlay/pointer_arrow.h"

namespace gx {
namespace {

// The frame tracker's number for what is drawn over the picture: a code asked for, by its
// serial, and the help page, which cover it all; a notice, by its serial.
int overlayOf(const Overlays& o) {
    if (o.prompt) return -1 - o.promptSerial;
    if (o.options) return -(1 << 29) - (o.optionsSerial & 0xFFFFFF);
    if (o.help) return 1;
    if (o.notice && !o.notice->empty()) return 2 + o.noticeSerial;
    return 0;
}

}  // namespace

Presenter::Presenter(SdlWindow& window, bool aspect)
    : window_(window),
      aspect_(aspect),
      picture_(static_cast<size_t>(Screen::kWidth) * Screen::kHeight),
      frame_(picture_.size()) {
    // The window's own pixels, not SDL's stand-in for them drawn through the GPU (or, without
    // one, through a software GL) as a whole at each frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface_ = SDL_GetWindowSurface(window_.get());
    if (surface_ && surface_->format->BytesPerPixel == 4) {
        surfaceLost_ = false;
        return;
    }
    surface_ = nullptr;
    // No vsync: presenting would then block, and the waiting belongs in the event wait, where
    // input can end it. Frames are paced with the display's refresh rate instead.
    renderer_ = SDL_CreateRenderer(window_.get(), -1, 0);
    if (renderer_)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, Screen::kWidth, Screen::kHeight);
    if (!texture_) {
        const std::string message = std::string("cannot draw into the window: ") + SDL_GetError();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        throw std::runtime_error(message);
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
}

Presenter::~Presenter() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

bool Presenter::frameChanged(const Screen& screen, PointerState pointer, const Overlays& overlays) {
    const bool covered = overlays.help || overlays.prompt || overlays.options;
    return tracker_.changed(screen, pointer, overlayOf(overlays), covered) ||
           (!covered && overlays.indicators != pictureIndicators_);
}

bool Presenter::present(const Screen& screen, PointerState pointer, const Overlays& overlays) {
    const bool help = overlays.help;
    const int overlay = overlayOf(overlays);
    if (!renderer_ && surfaceLost_) {
        surface_ = SDL_GetWindowSurface(window_.get());
        if (surface_ && surface_->format->BytesPerPixel != 4) surface_ = nullptr;
        surfaceLost_ = surface_ == nullptr;
        tracker_.redraw();
        pictureStale_ = true;  // the new surface may have another pixel format
    }
    if (!renderer_ && !surface_) return false;  // nothing to draw into just now

    const bool screenChanged = tracker_.screenDiffers(screen);
    if (overlays.indicators != pictureIndicators_) pictureStale_ = true;
    const bool pictureChanged = pictureStale_ || screenChanged;
    if (pictureChanged) {
        // The palette in the target's pixel format, then the screen through it.
        const auto& palette = screen.palette();
        const auto& pixels = screen.pixels();
        std::array<uint32_t, 256> colours;
        for (size_t i = 0; i < colours.size(); ++i) {
            const uint8_t r = to8bit(palette[i].r), g = to8bit(palette[i].g),
                          b = to8bit(palette[i].b);
            colours[i] = surface_ ? SDL_MapRGB(surface_->format, r, g, b)
                                  : 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
        }
        for (size_t i = 0; i < pixels.size(); ++i) picture_[i] = colours[pixels[i]];
        drawIndicators(picture_, overlays.indicators, this->colours());
        pictureIndicators_ = overlays.indicators;
        pictureStale_ = false;
    }

    if (surface_ && !pictureChanged && !tracker_.redrawNeeded() && overlay == 0 &&
        tracker_.shownOverlay() == 0 && shownFrame_.size() == picture_.size() &&
        surfacePlace() == placed_) {
        // The most common frame of all: only the pointer has moved over a still picture.
        presentPointerMove(pointer);
    } else {
        if (overlays.prompt) {
            drawCodePrompt(frame_, *overlays.prompt, colours());
        } else if (overlays.options) {
            drawPageLines(frame_, *overlays.options, colours());
            if (overlays.optionsArrow)
                drawArrow(frame_, {true, overlays.optionsArrow->x, overlays.optionsArrow->y});
        } else if (help) {
            drawHelpOverlay(frame_, overlays.helpKeys,
                            colours());  // over everything, the pointer too
        } else {
            std::copy(picture_.begin(), picture_.end(), frame_.begin());
            if (pointer.shown) drawArrow(frame_, pointer);
            if (overlay != 0) drawNotice(frame_, *overlays.notice, colours());
        }
        if (surface_)
            presentToSurface();
        else
            presentWithRenderer();
        std::swap(shownFrame_, frame_);
        frame_.resize(picture_.size());
    }

    tracker_.shown(screen, pointer, screenChanged, overlay);
    if (surfaceLost_) tracker_.redraw();  // a failed update is drawn in full at the next frame
    return true;
}

// The picture's place in the surface: laid out for the window's size as the window system has
// it, which a surface of SDL's may exceed (full screen without a window manager).
Rect Presenter::surfacePlace() const {
    const Size shown = window_.pixelSize();
    return fitPicture({std::min(shown.w, surface_->w), std::min(shown.h, surface_->h)}, aspect_);
}

// The overlays' colours in the target's pixel format.
HelpColours Presenter::colours() const {
    auto colour = [this](HelpRgb c) {
        return surface_ ? SDL_MapRGB(surface_->format, c.r, c.g, c.b) : HelpColours::argb(c);
    };
    return {colour(kHelpPaper), colour(kHelpInk), colour(kHelpAccent), colour(kHelpDim)};
}

void Presenter::drawArrow(std::vector<uint32_t>& into, const PointerState& pointer) {
    if (surface_)
        drawPointerArrow(into, pointer.x, pointer.y, SDL_MapRGB(surface_->format, 0, 0, 0),
                         SDL_MapRGB(surface_->format, 255, 255, 255));
    else
        drawPointerArrow(into, pointer.x, pointer.y);
}

// The frame shown is the picture with the arrow at its old place: the picture goes back where
// the arrow was, the arrow is drawn at its new place, and only those two places are sent.
void Presenter::presentPointerMove(const PointerState& pointer) {
    auto arrowBox = [](const PointerState& p) {
        if (!p.shown) return Rect{};
        const int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
        const int x1 = std::min(p.x + kArrowWidth, int{Screen::kWidth});
        const int y1 = std::min(p.y + kArrowHeight, int{Screen::kHeight});
        return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
    };
    const Rect before = arrowBox(tracker_.shownPointer()), after = arrowBox(pointer);
    for (int y = before.y; y < before.y + before.h; ++y) {
        const size_t at = static_cast<size_t>(y) * Screen::kWidth + before.x;
        std::copy_n(picture_.begin() + at, before.w, shownFrame_.begin() + at);
    }
    if (pointer.shown) drawArrow(shownFrame_, pointer);

    std::vector<Rect> boxes;
    const bool overlap = before.w > 0 && after.w > 0 && before.x < after.x + after.w &&
                         after.x < before.x + before.w && before.y < after.y + after.h &&
                         after.y < before.y + before.h;
    if (overlap) {
        const int x0 = std::min(before.x, after.x), y0 = std::min(before.y, after.y);
        const int x1 = std::max(before.x + before.w, after.x + after.w);
        const int y1 = std::max(before.y + before.h, after.y + after.h);
        boxes.push_back({x0, y0, x1 - x0, y1 - y0});
    } else {
        for (const Rect& r : {before, after})
            if (r.w > 0) boxes.push_back(r);
    }
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    for (const Rect& box : boxes) {
        const SDL_Rect r = scaleIntoSurface(box, shownFrame_);
        if (r.w > 0 && r.h > 0) rects.push_back(r);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (!rects.empty() && SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(),
                                                       static_cast<int>(rects.size())) != 0)
        surfaceLost_ = true;
}

void Presenter::presentToSurface() {
    const Rect where = surfacePlace();
    const bool full =
        tracker_.redrawNeeded() || where != placed_ || shownFrame_.size() != frame_.size();
    if (where != placed_) {
        placed_ = where;
        columnMap_ = sampleMap(where.w, Screen::kWidth);
        rowMap_ = sampleMap(where.h, Screen::kHeight);
    }
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    if (full) {
        SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
        scaleIntoSurface({0, 0, Screen::kWidth, Screen::kHeight}, frame_);
        rects.push_back({0, 0, surface_->w, surface_->h});
    } else {
        for (const Rect& band : changedBands(shownFrame_.data(), frame_.data())) {
            const SDL_Rect r = scaleIntoSurface(band, frame_);
            if (r.w > 0 && r.h > 0) rects.push_back(r);
        }
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (!rects.empty() && SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(),
                                                       static_cast<int>(rects.size())) != 0)
        surfaceLost_ = true;
}

// Scales the frame's pixels within `band` into the surface, nearest neighbour; returns the
// window rectangle they cover.
SDL_Rect Presenter::scaleIntoSurface(const Rect& band, const std::vector<uint32_t>& from) {
    const Span cols = windowSpan(columnMap_, band.x, band.x + band.w - 1);
    const Span rows = windowSpan(rowMap_, band.y, band.y + band.h - 1);
    if (cols.first > cols.last || rows.first > rows.last) return {0, 0, 0, 0};
    auto* base = static_cast<uint8_t*>(surface_->pixels);
    const size_t width = static_cast<size_t>(cols.last - cols.first + 1);
    const uint32_t* previous = nullptr;
    for (int r = rows.first; r <= rows.last; ++r) {
        uint32_t* out = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(placed_.y + r) *
                                                               surface_->pitch) +
                        placed_.x + cols.first;
        if (previous && rowMap_[r] == rowMap_[r - 1]) {
            std::memcpy(out, previous, width * sizeof(uint32_t));  // a row shown twice
        } else {
            const uint32_t* in = from.data() + static_cast<size_t>(rowMap_[r]) * Screen::kWidth;
            for (size_t c = 0; c < width; ++c) out[c] = in[columnMap_[cols.first + c]];
        }
        previous = out;
    }
    return {placed_.x + cols.first, placed_.y + rows.first, static_cast<int>(width),
            rows.last - rows.first + 1};
}

void Presenter::presentWithRenderer() {
    SDL_UpdateTexture(texture_, nullptr, frame_.data(), Screen::kWidth * sizeof(uint32_t));
    Size out;
    SDL_GetRendererOutputSize(renderer_, &out.w, &out.h);
    const Rect r = fitPicture(out, aspect_);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

}  // namespace gx
