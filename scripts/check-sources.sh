#!/usr/bin/env bash
# Source checks: only src/host/ includes SDL, and every C++ file is formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
fail=0
if grep -rln --include='*.cpp' --include='*.h' -E '#include *[<"]SDL' src tools tests bench 2>/dev/null | grep -v '^src/host/'; then
    echo "check-sources: SDL included outside src/host/ (above)"
    fail=1
fi
# The formatter of the toolchain we build with, not whichever is first on the PATH.
format=$(command -v clang-format-14 || command -v clang-format)
echo "check-sources: formatting checked with $("$format" --version | sed 's/^.*clang-format //')"
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ -n "$files" ] && ! "$format" --dry-run -Werror $files >/dev/null 2>&1; then
    echo "check-sources: these files need $format:"
    for f in $files; do "$format" --dry-run -Werror "$f" >/dev/null 2>&1 || echo "  $f"; done
    fail=1
fi
[ $fail -eq 0 ] && echo "check-sources: ok"
exit $fail
