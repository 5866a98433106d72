#!/usr/bin/env bash
# Source checks: the layers include only what they may (machine: itself; game: machine; host:
# machine; the entry points in src/ all three), the host's folders include one way only, only
# src/host/ includes SDL (and the window's floor in bench/, which is SDL alone), and every C++
# file is formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
fail=0
if grep -rln --include='*.cpp' --include='*.h' -E '#include *[<"]SDL' src tools tests bench fuzz packaging 2>/dev/null |
        grep -v -e '^src/host/' -e '^bench/sdl_floor\.cpp$'; then
    echo "check-sources: SDL included outside src/host/ (above)"
    fail=1
fi
# The formatter of the toolchain we build with, not whichever is first on the PATH.
format=$(command -v clang-format-14 || command -v clang-format)
echo "check-sources: formatting checked with $("$format" --version | sed 's/^.*clang-format //')"
# Each layer's folder and the folders it must not include from.
layer_rule() {
    local folder=$1; shift
    local pattern
    pattern=$(printf '|%s/' "$@"); pattern=${pattern:1}
    if grep -rn --include='*.cpp' --include='*.h' -E "#include *\"($pattern)" "src/$folder" 2>/dev/null; then
        echo "check-sources: src/$folder/ includes from ${*/%//} (above): it may not"
        fail=1
    fi
}
layer_rule machine game host
layer_rule game host
layer_rule host game
# The host's folders: the shared pieces, the input rules, the replays and the options know no host
# that uses them; the window, the page and the rooms know nothing of each other; and no two folders include each
# other, so that the includes run one way.
layer_rule host/shared host/window host/web host/headless host/net
layer_rule host/input host/window host/web host/headless host/net
layer_rule host/replay host/window host/web host/headless host/net
layer_rule host/options host/window host/web host/headless host/net
layer_rule host/window host/web host/net
layer_rule host/web host/window
# The rooms (net/) know neither the window, the page nor the headless runner: the entry point
# (src/room_run.cpp) puts a room together with the window or a script; the page's room (web/)
# uses net/, its channel being the page's own JavaScript.
layer_rule host/net host/window host/web host/headless
host_folders=$(cd src/host && ls -d */ | tr -d /)
includes_of() {  # folder -> the other host folders it includes from
    grep -rhoE --include='*.cpp' --include='*.h' '#include *"host/[a-z_]+/' "src/host/$1" 2>/dev/null |
        sed -E 's#.*"host/([a-z_]+)/#\1#' | sort -u | grep -vx "$1" || true
}
for a in $host_folders; do
    for b in $(includes_of "$a"); do
        if includes_of "$b" | grep -qx "$a"; then
            [[ "$a" < "$b" ]] && echo "check-sources: src/host/$a/ and src/host/$b/ include each other: the includes must run one way"
            fail=1
        fi
    done
done
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ -n "$files" ] && ! "$format" --dry-run -Werror $files >/dev/null 2>&1; then
    echo "check-sources: these files need $format:"
    for f in $files; do "$format" --dry-run -Werror "$f" >/dev/null 2>&1 || echo "  $f"; done
    fail=1
fi
[ $fail -eq 0 ] && echo "check-sources: ok"
exit $fail
