#!/usr/bin/env bash
# What --audio costs a headless run: the same scripted game with and without a WAV file, the two
# commands timed in one hyperfine run (one after the other), medians compared. Two games: the 100
# moves of scripts/bench.sh, in which nothing is refused (the chip stays silent all the way, so
# its core rests and the file is all silence), and the same game with one refused move in the
# middle (one sweep of the core, 0.4 s of sound).
#
# Usage: scripts/audio-cost.sh [--build DIR] [--runs N]
#   --build DIR  use DIR (configured like the release preset) instead of build/release
#   --runs N     runs of each command (default 40)
set -euo pipefail
cd "$(dirname "$0")/.."

build=""
runs=40
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        *) echo "usage: scripts/audio-cost.sh [--build DIR] [--runs N]" >&2; exit 2 ;;
    esac
done

source scripts/deps.sh
gx_ensure_packages "${GX_BUILD_PACKAGES[@]}" jq hyperfine

if [ -z "$build" ]; then
    build=build/release
    cmake --preset release >/dev/null
fi
cmake --build "$build" -j6 --target gambolix gambolix-data >/dev/null
build=$(cd "$build" && pwd)
game=$build/gambolix
out=$build/audio-cost
rm -rf "$out" && mkdir -p "$out"
cp -r "$build/data" "$out/data"

# The 100 moves of scripts/bench.sh: the knights out and back, each a left click on the piece and
# a right click on its target; with --refusal, rook a1 to a3 (blocked by its own pawn) after the
# 50th move.
make_game() {
    echo "gap 2"
    knights=("6 7 5 5" "6 0 5 2" "1 7 2 5" "1 0 2 2" "5 5 6 7" "5 2 6 0" "2 5 1 7" "2 2 1 0")
    for ((i = 0; i < 100; i++)); do
        read -r fc fr tc tr <<<"${knights[i % 8]}"
        echo "move $((282 + 40 * fc)) $((30 + 20 * fr))"
        echo "click left"
        echo "move $((282 + 40 * tc)) $((30 + 20 * tr))"
        echo "click right"
        if [ "${1:-}" = --refusal ] && [ $i -eq 49 ]; then
            printf 'move 282 170\nclick left\nmove 282 130\nclick right\n'
        fi
    done
}
make_game >"$out/game100.script"
make_game --refusal >"$out/game100-refusal.script"

cd "$out/data"
echo "| Headless game of 100 moves | without --audio | with --audio | ratio |"
echo "|---|---:|---:|---:|"
for name in game100 game100-refusal; do
    plain="$game --headless --script $out/$name.script"
    hyperfine -N --style none --warmup 5 --runs "$runs" --export-json "$out/$name.json" \
        "$plain" "$plain --audio $out/$name.wav" >/dev/null 2>>"$out/hyperfine.log"
    jq -r --arg name "$name" '[.results[].median * 1000] |
        "| \($name) | \(.[0] * 10 | round / 10) ms | \(.[1] * 10 | round / 10) ms | \(.[1] / .[0] * 100 | round / 100) |"' \
        "$out/$name.json"
done
echo
echo "Medians of $runs runs each; load average $(cut -d' ' -f1-3 /proc/loadavg). Raw results: $out"
