// The window's state on the picture: small marks in the margin right of the board, which the game
// never draws into (its board ends at x 290 and its title line before that), and, for a moment, a
// line at the bottom. They are drawn into the frame being presented only, never into the screen,
// so no screenshot of the game, --shot or recording holds them.
//
//   - the keyboard pointer on (F2): a keyboard, crossed out for a moment once it is turned off;
//   - the sound muted: a speaker crossed out; after a sound key, for a moment, the volume as a
//     meter of ten steps and its percent;
//   - watching a replay: playing (a triangle), paused (two bars), at its end (a square);
//   - a screenshot saved: its file's name along the bottom, for a moment.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/shared/help_overlay.h"

namespace gx {

enum class ReplayMark { None, Playing, Paused, Ended };

struct IndicatorState {
    bool keyboardPointer = false;
    bool keyboardPointerOff = false;  // just turned off: shown crossed out for a moment
    bool muted = false;
    bool volumeShown = false;  // the meter, for a moment after a sound key
    int volume = 100;
    ReplayMark replay = ReplayMark::None;
    std::string savedShot = {};  // the screenshot's name, for a moment after it was saved
    bool operator==(const IndicatorState&) const = default;
};

// The margin the marks stand in, in picture pixels: from the board's top down (the file's name
// of a screenshot goes along the bottom).
inline constexpr int kIndicatorLeft = 293, kIndicatorRight = 319, kIndicatorTop = 20;

// How long a moment's mark stays.
inline constexpr uint64_t kIndicatorMomentNs = 2'500'000'000;

// Draws the marks over a 320x200 frame, in the help's colours.
void drawIndicators(std::span<uint32_t> frame, const IndicatorState& state,
                    const HelpColours& colours = {});

}  // namespace gx
