#!/usr/bin/env bash
# Source checks: only src/host/ includes SDL, and every C++ file is formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
fail=0
if grep -rln --include='*.cpp' --include='*.h' -E '#include *[<"]SDL' src tools tests bench 2>/dev/null | grep -v '^src/host/'; then
    echo "check-sources: SDL included outside src/host/ (above)"
    fail=1
fi
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ -n "$files" ] && ! clang-format --dry-run -Werror $files >/dev/null 2>&1; then
    echo "check-sources: these files need clang-format:"
    for f in $files; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "  $f"; done
    fail=1
fi
[ $fail -eq 0 ] && echo "check-sources: ok"
exit $fail
