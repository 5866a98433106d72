// A gamepad's stick as the pointer's velocity. A pure rule, checked without a display.
#pragma once

namespace gx {

// A stick's deflection, each axis -32768..32767 as SDL reports it, as the pointer's velocity in
// pixels a second. Nothing within the dead zone at the centre (a stick at rest is rarely at 0);
// past it the speed grows with the square of the deflection, from kStickSlowest, slow enough to
// put the pointer on a pixel, to kStickFastest at the edge, which crosses the 160-pixel board in
// under half a second. The direction is the stick's own.
inline constexpr int kStickDeadZone = 5000;
inline constexpr int kStickFull = 31000;  // from here on the stick counts as at its edge
inline constexpr double kStickSlowest = 12;
inline constexpr double kStickFastest = 400;

struct Velocity {
    double x = 0, y = 0;
};
Velocity stickVelocity(int x, int y);

}  // namespace gx
