// Held directions (the keyboard pointer's arrows, a d-pad) move the pointer in steps; buttons
// that end or restart a game must be held to count. Pure rules, checked without a display.
// Distances are picture pixels, times nanoseconds.
#pragma once

#include <cstdint>

namespace gx {

// A held direction moves in steps: one at the press, then, after a pause, one every interval.
struct StepTiming {
    uint64_t delayNs = 0;
    uint64_t intervalNs = 0;
};
// A square of the board, the step of the d-pad and of the arrows; Shift with an arrow steps
// one pixel.
inline constexpr int kSquareStep = 20;
inline constexpr StepTiming kSquareRepeat{400'000'000, 150'000'000};
inline constexpr StepTiming kPixelRepeat{400'000'000, 30'000'000};

// The steps a direction held for `heldNs` has made in all, the first at the press.
int64_t stepsMade(uint64_t heldNs, StepTiming t);
// When, counted from the press, the step after `made` steps is due.
uint64_t nextStepDue(int64_t made, StepTiming t);

// A new game and leaving are given only once their button has been held this long, so that no
// single accidental press ends a game.
inline constexpr uint64_t kHoldToConfirmNs = 1'000'000'000;

}  // namespace gx
