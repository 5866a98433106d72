// The window host's presenting: the screen through its palette, the driver's pointer drawn over
// it, and the frame shown in the window's own surface by the rectangles that changed, or through
// a renderer in full.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "host/help_overlay.h"
#include "host/pointer_arrow.h"
#include "host/window_impl.h"

namespace gx {

bool WindowHost::Impl::frameChanged() {
    if (redrawNeeded || helpOpen != helpShown) return true;
    if (helpOpen) return false;  // the help covers the whole picture
    PointerState pointer;
    if (mouse.pointerShown()) pointer = {true, mouse.pointerPixelX(), mouse.pointerPixelY()};
    if (pointer != shownPointer) return true;
    if (screen.changeCount() == shownChangeCount) return false;
    // The program redraws the same pixels on every pass: only a real difference is a new frame.
    if (screen.pixels() == shownPixels && screen.palette() == shownPalette) {
        shownChangeCount = screen.changeCount();
        return false;
    }
    return true;
}

void WindowHost::Impl::present() {
    if (!renderer && surfaceLost) {
        surface = SDL_GetWindowSurface(window);
        if (surface && surface->format->BytesPerPixel != 4) surface = nullptr;
        surfaceLost = surface == nullptr;
        redrawNeeded = true;
        pictureStale = true;  // the new surface may have another pixel format
    }
    if (!renderer && !surface) {
        // Nothing to draw into just now; try again at the next frame.
        takeBeat();
        return;
    }

    const auto& palette = screen.palette();
    const auto& pixels = screen.pixels();
    const bool screenChanged = screen.changeCount() != shownChangeCount &&
                               (pixels != shownPixels || palette != shownPalette);
    const bool pictureChanged = pictureStale || screenChanged;
    if (pictureChanged) {
        // The palette in the target's pixel format, then the screen through it.
        std::array<uint32_t, 256> colours;
        for (size_t i = 0; i < colours.size(); ++i) {
            const uint8_t r = to8bit(palette[i].r), g = to8bit(palette[i].g),
                          b = to8bit(palette[i].b);
            colours[i] = surface ? SDL_MapRGB(surface->format, r, g, b)
                                 : 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
        }
        for (size_t i = 0; i < pixels.size(); ++i) picture[i] = colours[pixels[i]];
        pictureStale = false;
    }

    PointerState pointer;
    if (mouse.pointerShown()) pointer = {true, mouse.pointerPixelX(), mouse.pointerPixelY()};
    if (surface && !pictureChanged && !redrawNeeded && !helpOpen && !helpShown &&
        shownFrame.size() == picture.size() &&
        fitPicture({surface->w, surface->h}, settings.aspect) == placed) {
        // The most common frame of all: only the pointer has moved over a still picture.
        presentPointerMove(pointer);
    } else {
        if (helpOpen) {
            drawHelp(frame);  // over everything, the pointer too
        } else {
            std::copy(picture.begin(), picture.end(), frame.begin());
            if (pointer.shown) drawArrow(frame, pointer);
        }
        if (surface)
            presentToSurface();
        else
            presentWithRenderer();
        std::swap(shownFrame, frame);
        frame.resize(picture.size());
    }

    redrawNeeded = surfaceLost;  // a failed update is drawn in full at the next frame
    shownChangeCount = screen.changeCount();
    if (screenChanged) {
        shownPixels = pixels;
        shownPalette = palette;
    }
    shownPointer = pointer;
    helpShown = helpOpen;
    latency.presented(nowNs());
    takeBeat();
}

// The help over the whole frame, in the target's pixel format.
void WindowHost::Impl::drawHelp(std::vector<uint32_t>& into) {
    auto colour = [this](HelpRgb c) {
        return surface ? SDL_MapRGB(surface->format, c.r, c.g, c.b)
                       : 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    };
    drawHelpOverlay(into, {colour(kHelpPaper), colour(kHelpInk), colour(kHelpAccent)});
}

void WindowHost::Impl::drawArrow(std::vector<uint32_t>& into, const PointerState& pointer) {
    if (surface)
        drawPointerArrow(into, pointer.x, pointer.y, SDL_MapRGB(surface->format, 0, 0, 0),
                         SDL_MapRGB(surface->format, 255, 255, 255));
    else
        drawPointerArrow(into, pointer.x, pointer.y);
}

// The frame shown is the picture with the arrow at its old place: the picture goes back where
// the arrow was, the arrow is drawn at its new place, and only those two places are sent.
void WindowHost::Impl::presentPointerMove(const PointerState& pointer) {
    auto arrowBox = [](const PointerState& p) {
        if (!p.shown) return Rect{};
        const int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
        const int x1 = std::min(p.x + kArrowWidth, int{Screen::kWidth});
        const int y1 = std::min(p.y + kArrowHeight, int{Screen::kHeight});
        return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
    };
    const Rect before = arrowBox(shownPointer), after = arrowBox(pointer);
    for (int y = before.y; y < before.y + before.h; ++y) {
        const size_t at = static_cast<size_t>(y) * Screen::kWidth + before.x;
        std::copy_n(picture.begin() + at, before.w, shownFrame.begin() + at);
    }
    if (pointer.shown) drawArrow(shownFrame, pointer);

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
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (const Rect& box : boxes) {
        const SDL_Rect r = scaleIntoSurface(box, shownFrame);
        if (r.w > 0 && r.h > 0) rects.push_back(r);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!rects.empty() &&
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) != 0)
        surfaceLost = true;
}

void WindowHost::Impl::presentToSurface() {
    const Rect where = fitPicture({surface->w, surface->h}, settings.aspect);
    const bool full = redrawNeeded || where != placed || shownFrame.size() != frame.size();
    if (where != placed) {
        placed = where;
        columnMap = sampleMap(where.w, Screen::kWidth);
        rowMap = sampleMap(where.h, Screen::kHeight);
    }
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (full) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        scaleIntoSurface({0, 0, Screen::kWidth, Screen::kHeight}, frame);
        rects.push_back({0, 0, surface->w, surface->h});
    } else {
        for (const Rect& band : changedBands(shownFrame.data(), frame.data())) {
            const SDL_Rect r = scaleIntoSurface(band, frame);
            if (r.w > 0 && r.h > 0) rects.push_back(r);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!rects.empty() &&
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) != 0)
        surfaceLost = true;
}

// Scales the frame's pixels within `band` into the surface, nearest neighbour; returns the
// window rectangle they cover.
SDL_Rect WindowHost::Impl::scaleIntoSurface(const Rect& band, const std::vector<uint32_t>& from) {
    const Span cols = windowSpan(columnMap, band.x, band.x + band.w - 1);
    const Span rows = windowSpan(rowMap, band.y, band.y + band.h - 1);
    if (cols.first > cols.last || rows.first > rows.last) return {0, 0, 0, 0};
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const size_t width = static_cast<size_t>(cols.last - cols.first + 1);
    const uint32_t* previous = nullptr;
    for (int r = rows.first; r <= rows.last; ++r) {
        uint32_t* out =
            reinterpret_cast<uint32_t*>(base + static_cast<size_t>(placed.y + r) * surface->pitch) +
            placed.x + cols.first;
        if (previous && rowMap[r] == rowMap[r - 1]) {
            std::memcpy(out, previous, width * sizeof(uint32_t));  // a row shown twice
        } else {
            const uint32_t* in = from.data() + static_cast<size_t>(rowMap[r]) * Screen::kWidth;
            for (size_t c = 0; c < width; ++c) out[c] = in[columnMap[cols.first + c]];
        }
        previous = out;
    }
    return {placed.x + cols.first, placed.y + rows.first, static_cast<int>(width),
            rows.last - rows.first + 1};
}

void WindowHost::Impl::presentWithRenderer() {
    SDL_UpdateTexture(texture, nullptr, frame.data(), Screen::kWidth * sizeof(uint32_t));
    Size out;
    SDL_GetRendererOutputSize(renderer, &out.w, &out.h);
    const Rect r = fitPicture(out, settings.aspect);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
}

}  // namespace gx
