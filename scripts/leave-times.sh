#!/usr/bin/env bash
# How long the window takes to end once asked (the window closed, SIGTERM, SIGINT) in each of
# its waits: the leaving tests, run one after another, print each time.
#   scripts/leave-times.sh [BUILD_DIR]      (default build/release; needs its window_tests)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
"$build/tests/window/window_tests" --gtest_filter='Window/LeaveFrom.*' | grep '^left ' | sort
