#!/usr/bin/env bash
# The window's response: from an input reaching the game to the frame that shows its answer, as
# the game logs it (GAMBOLIX_LATENCY_LOG), and then from outside the game (gambolix-outside-response: XTest
# clicks and the window's pixels read back until they show the answer), over a scripted session under a private Xvfb: the two
# knights of each side jumping out and back 20 times, each pick-up and drop a click after the
# pointer has glided to its square; every click changes the board or the status bar.
#   scripts/response.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
GX_BUILD=$(cd "${1:-$here/../build/release}" && pwd)
source "$here/window-lib.sh"
log=$(mktemp)
moves=$(mktemp)
trap 'gx_stop_game; gx_stop_xvfb; rm -f "$log" "$moves"' EXIT

gx_start_xvfb
GAMBOLIX_LATENCY_LOG=$log gx_start_game --mute --scale 3
sleep 2

# Window point of board square (c, r) at scale 3 with the 4:3 picture.
awk -v w="$GX_WINDOW" 'function sq(c, r) { X = (141 + 20 * c) * 3; Y = int((30 + 20 * r) * 3.6) }
function glide(c, r,   i, x0, y0) {  # 12 moves 4 ms apart, as a hand brings the pointer there
    x0 = X; y0 = Y; sq(c, r)
    for (i = 1; i <= 12; i++) printf "mousemove --window %s %d %d sleep 0.004\n", w, x0 + (X - x0) * i / 12, y0 + (Y - y0) * i / 12
}
function click(b) { printf "click %d sleep 0.25\n", b }
BEGIN {
    X = 480; Y = 360
    for (n = 0; n < 20; n++) {
        glide(6, 7); click(1); glide(5, 5); click(3)   # g1-f3
        glide(1, 0); click(1); glide(2, 2); click(3)   # b8-c6
        glide(5, 5); click(1); glide(6, 7); click(3)   # f3-g1
        glide(2, 2); click(1); glide(1, 0); click(3)   # c6-b8
    }
}' >"$moves"
xdotool "$moves"
sleep 0.5
xdotool key Escape
wait "$GX_PID" || true
GX_PID=

frame=$(awk '/^# frame/ { print $3 }' "$log")
for kind in button move; do
    grep "^$kind " "$log" | awk '{ print $2 }' | sort -n | awk -v kind="$kind" -v f="$frame" '
        { v[NR] = $1 }
        END {
            if (NR == 0) { print kind ": none"; exit }
            m = v[int((NR + 1) / 2)]; p = v[int(NR * 0.99 + 0.999)]; if (p == "") p = v[NR]
            printf "%s: %d events, median %.1f ms, 99th percentile %.1f ms, most %.1f ms (a refresh is %.1f ms)\n",
                   kind, NR, m / 1000, p / 1000, v[NR] / 1000, f / 1000
        }'
done

# From outside: the same moves, each click made through XTest and timed to the window's change.
if [ -x "$GX_BUILD/bench/gambolix-outside-response" ]; then
    gx_start_game --mute --scale 3
    sleep 2
    "$GX_BUILD/bench/gambolix-outside-response" "$GX_WINDOW" 3 10 | sed 's/^/outside, /'
else
    echo "outside: not built (needs libxtst-dev)"
fi
