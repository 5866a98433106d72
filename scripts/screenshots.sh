#!/usr/bin/env bash
# Makes the README's screenshots with the headless runner: docs/start.png and docs/play.png.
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
