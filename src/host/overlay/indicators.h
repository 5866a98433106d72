// The window's state on the picture: small marks in the margin right of the board, which the game
// never draws into (its board ends at x 290 and its title line before that), and, for a moment, a
// line at the bottom. They are drawn into the frame being presented only, never into the screen,
// so no screenshot of the game, --shot or recording holds them.
//
//   - the keyboard pointer on (F2): a keyboard, crossed out for a moment once it is turned off;
//   - the sound muted: a speaker crossed out; after a sound key, for a moment, the volume as a
//     meter of ten steps and its percent;
//   - watching a replay: playing (a triangle), paused (two bars), at its end (a square);
//   - a screenshot saved: its file's name along the bottom, for a moment;
//   - the last game offered at a start: when it was left, its moves, and the key that takes it
//     up, in small letters of its own (the margin is too narrow for the game's font).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

#include "host/overlay/help_overlay.h"

namespace gx {

enum class ReplayMark { None, Playing, Paused, Ended };

// The last game as its mark offers it: the day its journal was last written ("" for today), the
// time, its moves, and the key that takes it up.
struct LastGameMark {
    std::string day;   // "DEC 21"
    std::string time;  // "14:32"
    int moves = 0;
    char key = 'R';
    bool operator==(const LastGameMark&) const = default;
};
// The mark for a game whose journal was last written at `written`, seen at `now`; the key is the
// window's keys table's.
LastGameMark lastGameMark(std::time_t written, int moves, std::time_t now);

struct IndicatorState {
    bool keyboardPointer = false;
    bool keyboardPointerOff = false;  // just turned off: shown crossed out for a moment
    bool muted = false;
    bool volumeShown = false;  // the meter, for a moment after a sound key
    int volume = 100;
    ReplayMark replay = ReplayMark::None;
    std::string savedShot = {};  // the screenshot's name, for a moment after it was saved
    std::optional<LastGameMark> lastGame = {};  // offered, for a few seconds after a start
    bool operator==(const IndicatorState&) const = default;
};

// The margin the marks stand in, in picture pixels: from the board's top down (the file's name
// of a screenshot goes along the bottom).
inline constexpr int kIndicatorLeft = 293, kIndicatorRight = 319, kIndicatorTop = 20;

// How long a moment's mark stays.
inline constexpr uint64_t kIndicatorMomentNs = 2'500'000'000;
// How long the last game is offered at a start, from when it first shows.
inline constexpr uint64_t kLastGameOfferedNs = 10'000'000'000;

// Draws the marks over a 320x200 frame, in the help's colours.
void drawIndicators(std::span<uint32_t> frame, const IndicatorState& state,
                    const HelpColours& colours = {});

}  // namespace gx
