#!/usr/bin/env bash
# The window's memory beside its floor: the game in its window (scale 3, 960x720, sound on) and
# gambolix-sdl-floor, SDL alone opening the same window, showing a 320x200 frame the same way and
# opening the audio device, side by side under one private Xvfb. Peak and current resident
# memory from /proc, after a few seconds of each; for the game, after a few moves as well.
#   scripts/memory.sh [BUILD_DIR]      (default build/release; needs its gambolix-sdl-floor target)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
GX_BUILD=$(cd "${1:-$here/../build/release}" && pwd)
floor_bin="$GX_BUILD/bench/gambolix-sdl-floor"
[ -x "$floor_bin" ] || { echo "build the gambolix-sdl-floor target first" >&2; exit 1; }
source "$here/window-lib.sh"
floor_pid=
trap '[ -n "$floor_pid" ] && kill "$floor_pid" 2>/dev/null; gx_stop_game; gx_stop_xvfb' EXIT

kib() { awk -v k="$2" '$1 == k":" { print $2 }' /proc/"$1"/status; }

gx_start_xvfb
"$floor_bin" --scale 3 >/dev/null 2>&1 &
floor_pid=$!
gx_start_game --scale 3
sleep 3
# A few moves: the board redrawn, the status bar, a refusal's tone.
for step in "6 7 1" "5 5 3" "1 0 1" "2 2 3" "0 7 1" "0 5 3"; do
    set -- $step
    xdotool mousemove --window "$GX_WINDOW" $(((141 + 20 * $1) * 3)) $(((30 + 20 * $2) * 36 / 10)) sleep 0.2 click "$3" sleep 0.3
done
sleep 1
g_hwm=$(kib "$GX_PID" VmHWM); g_rss=$(kib "$GX_PID" VmRSS)
f_hwm=$(kib "$floor_pid" VmHWM); f_rss=$(kib "$floor_pid" VmRSS)
awk -v gh="$g_hwm" -v gr="$g_rss" -v fh="$f_hwm" -v fr="$f_rss" 'BEGIN {
    printf "            peak RSS   RSS now\n"
    printf "game        %6.1f MiB %6.1f MiB\n", gh / 1024, gr / 1024
    printf "sdl-floor   %6.1f MiB %6.1f MiB\n", fh / 1024, fr / 1024
    printf "difference  %6.1f MiB %6.1f MiB\n", (gh - fh) / 1024, (gr - fr) / 1024
}'
