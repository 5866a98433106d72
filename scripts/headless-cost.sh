#!/usr/bin/env bash
# What a headless run costs, side by side in one run each: start-up to the first frame with the
# board in place, and peak memory, of gambolix (which never loads SDL) against gambolix-window
# --headless (the same program linked with the window); then the peak memory of replaying a
# 100-move and a 100,000-move script, which is read as it plays.
#   scripts/headless-cost.sh [BUILD_DIR] [RUNS]      (default build/release, 40)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
runs=${2:-40}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
data=$build/data

: >"$out/empty.script"
source "$here/knight-moves.sh"
gx_knight_moves 100 >"$out/m100.script"
gx_knight_moves 100000 >"$out/m100000.script"

echo "== start-up to the first frame with the board in place (median of $runs runs)"
hyperfine -N --style basic --warmup 3 --runs "$runs" --export-json "$out/start.json" \
    "$build/gambolix --data $data --headless --gap 1 --script $out/empty.script" \
    "$build/gambolix-window --data $data --headless --gap 1 --script $out/empty.script" \
    >/dev/null 2>&1
jq -r '.results[] | "\(.command | split(" ")[0] | split("/")[-1]): \(.median * 1000 | . * 100 | round / 100) ms"' \
    "$out/start.json"

peak_kib() {  # median maximum resident set size of five runs, in KiB
    for _ in 1 2 3 4 5; do /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 3p
}
echo "== peak resident memory, start-up (median of 5 runs)"
for program in gambolix gambolix-window; do
    echo "$program: $(peak_kib "$build/$program" --data "$data" --headless --gap 1 --script "$out/empty.script") KiB"
done
echo "== peak resident memory of a replay, gambolix (one run each: the long one takes minutes)"
for n in 100 100000; do
    kib=$(/usr/bin/time -f '%M' "$build/gambolix" --data "$data" --headless --script "$out/m$n.script" 2>&1 >/dev/null | tail -1)
    echo "$n moves: $kib KiB"
done
