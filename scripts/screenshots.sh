#!/usr/bin/env bash
# Makes the README's screenshots: docs/start.png and docs/play.png with the headless runner, and
# docs/help.png, the help overlay of a first start, from the window under a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)" --target gambolix gambolix-data >/dev/null
data=build/$preset/data
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build/$preset/gambolix --data "$data" --headless --shot "$tmp/start.png" >/dev/null
build/$preset/gambolix --data "$data" --headless --script "$PWD/docs/play.script" --shot "$tmp/play.png" >/dev/null
for name in start play; do
    # Shown twice the size, each pixel a 2x2 block, where ImageMagick is at hand.
    if command -v convert >/dev/null; then
        convert "$tmp/$name.png" -scale 200% "docs/$name.png"
    else
        cp "$tmp/$name.png" "docs/$name.png"
    fi
done
echo "docs/start.png docs/play.png"

# The help shows only in the window: a first start at twice the picture, square pixels.
GX_BUILD=$PWD/build/$preset
source scripts/window-lib.sh
trap 'gx_stop_game; gx_stop_xvfb; rm -rf "$tmp"' EXIT
gx_start_xvfb
GX_FIRST_START=1 gx_start_game --mute --scale 2 --no-aspect
sleep 2
import -window "$GX_WINDOW" "png:docs/help.png"
echo "docs/help.png"
