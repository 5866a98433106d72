#!/usr/bin/env bash
# What a headless run costs, side by side in one run each: start-up to the first frame with the
# board in place, and peak memory, of gambolix (which never loads SDL) against gambolix-window
# --headless (the same program linked with the window); then the peak memory of replaying a
# 100-move and a 100,000-move script, which is read as it plays.
#
# Usage: scripts/headless-cost.sh [--build DIR] [--runs N]
#   --build DIR  the build to run (default build/release): the programs it needs are built
#                first, and a folder never configured is configured like the release preset
#   --runs N     runs of each start-up (default 40)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
GX_USAGE="scripts/headless-cost.sh [--build DIR] [--runs N]"
build=""
runs=40
while [ $# -gt 0 ]; do
    case "$1" in
        --build) gx_needs_value "$@"; build=$2; shift 2 ;;
        --runs) gx_needs_value "$@"; runs=$2; shift 2 ;;
        *) gx_usage ;;
    esac
done
gx_build "$build" gambolix gambolix-window gambolix-data
build=$GX_BUILD
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
data=$build/data

: >"$out/empty.script"
gx_knight_moves 100 >"$out/m100.script"
gx_knight_moves 100000 >"$out/m100000.script"

echo "== start-up to the first frame with the board in place (median of $runs runs)"
hyperfine -N --style basic --warmup 3 --runs "$runs" --export-json "$out/start.json" \
    "$build/gambolix --data $data --headless --gap 1 --script $out/empty.script" \
    "$build/gambolix-window --data $data --headless --gap 1 --script $out/empty.script" \
    >/dev/null 2>&1
jq -r '.results[] | "\(.command | split(" ")[0] | split("/")[-1]): \(.median * 1000 | . * 100 | round / 100) ms"' \
    "$out/start.json"

echo "== peak resident memory, start-up (median of 5 runs)"
for program in gambolix gambolix-window; do
    echo "$program: $(gx_peak_kib 5 "$build/$program" --data "$data" --headless --gap 1 --script "$out/empty.script") KiB"
done
echo "== peak resident memory of a replay, gambolix (one run each: the long one takes minutes)"
for n in 100 100000; do
    kib=$(gx_peak_kib 1 "$build/gambolix" --data "$data" --headless --script "$out/m$n.script")
    echo "$n moves: $kib KiB"
done
