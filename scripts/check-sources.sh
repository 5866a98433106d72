#!/usr/bin/env bash
# Source checks: the layers include only what they may (machine: itself; game: machine; host:
# machine; the entry points in src/ all three), the host's folders include one way only, only
# src/host/ includes SDL (and the window's floor in bench/, which is SDL alone), every C++ file
# is formatted, our JavaScript passes eslint (eslint.config.js) and our shell scripts shellcheck
# (.shellcheckrc).
#   scripts/check-sources.sh               every check, on the whole tree
#   scripts/check-sources.sh lint FILE...  the linters alone, on these files: .js, .mjs and .cjs
#                                          ones with eslint, the others with shellcheck
# eslint comes from npm (scripts/deps.sh's GX_LINT_NODE_PACKAGES, into build/web-build/lint-node,
# or the folder GX_LINT_NODE names); where npm cannot install it, the JavaScript is not linted
# and a line says so.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=deps.sh
source scripts/deps.sh
fail=0

# eslint on the JavaScript FILEs, with our configuration wherever they are.
lint_js() {
    local node=${GX_LINT_NODE:-$root/build/web-build/lint-node} f
    # npm given up in a minute where it cannot reach its registry.
    if ! command -v node >/dev/null || ! command -v npm >/dev/null ||
            ! npm_config_fetch_timeout=${npm_config_fetch_timeout:-20000} \
              npm_config_fetch_retries=${npm_config_fetch_retries:-1} \
              gx_node_packages "$node" "${GX_LINT_NODE_PACKAGES[@]}"; then
        echo "check-sources: JavaScript NOT linted: eslint could not be installed from npm" \
             "(${GX_LINT_NODE_PACKAGES[*]} into $node)"
        return 0
    fi
    eslint() {
        NODE_PATH="$node/node_modules" "$node/node_modules/.bin/eslint" \
            --config "$root/eslint.config.js" --max-warnings 0 "$@"
    }
    # eslint leaves out a file outside the folder it runs in: those are linted from their own.
    local inside=() outside=()
    for f in "$@"; do
        case $(realpath -m "$f") in
            "$root"/*) inside+=("$(realpath -m --relative-to="$root" "$f")") ;;
            *) outside+=("$f") ;;
        esac
    done
    echo "check-sources: JavaScript linted with eslint $(eslint --version | tr -d v), $# files"
    if [ ${#inside[@]} -gt 0 ] && ! eslint "${inside[@]}"; then
        echo "check-sources: JavaScript does not pass eslint (above)"
        fail=1
    fi
    for f in "${outside[@]}"; do
        if ! (cd "$(dirname "$f")" && eslint "$(basename "$f")"); then
            echo "check-sources: $f does not pass eslint (above)"
            fail=1
        fi
    done
}

# The shell script FILEs through shellcheck.
lint_shell() {
    if ! command -v shellcheck >/dev/null; then
        echo "check-sources: no shellcheck (Debian's shellcheck: scripts/deps.sh's GX_TEST_PACKAGES)"
        fail=1
        return
    fi
    echo "check-sources: shell linted with shellcheck $(shellcheck --version | sed -n 's/^version: //p'), $# scripts"
    [ $# -eq 0 ] || shellcheck "$@" || {
        echo "check-sources: shell scripts do not pass shellcheck (above)"
        fail=1
    }
}

if [ "${1:-}" = lint ]; then
    shift
    js=() sh=()
    for f in "$@"; do
        case $f in
            *.js | *.mjs | *.cjs) js+=("$f") ;;
            *) sh+=("$f") ;;
        esac
    done
    [ ${#js[@]} -eq 0 ] || lint_js "${js[@]}"
    lint_shell "${sh[@]}"
    exit $fail
fi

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
# The host's folders: the keys, what is drawn over the picture, the picture's fit and pacing, the
# user's folders, the input rules, the replays and the options know no host
# that uses them; the window, the page and the rooms know nothing of each other; and no two folders include each
# other, so that the includes run one way.
layer_rule host/keys host/window host/web host/headless host/net
layer_rule host/overlay host/window host/web host/headless host/net
layer_rule host/picture host/window host/web host/headless host/net
layer_rule host/files host/window host/web host/headless host/net
layer_rule host/input host/window host/web host/headless host/net
layer_rule host/replay host/window host/web host/headless host/net
layer_rule host/options host/window host/web host/headless host/net
layer_rule host/window host/web host/net
layer_rule host/web host/window
# The rooms (net/) know neither the window, the page nor the headless runner: the entry point
# (src/room_run.cpp) puts a room together with the window or a script; the page's room (web/)
# uses net/, its channel being the page's own JavaScript.
layer_rule host/net host/window host/web host/headless
host_folders=$(for d in src/host/*/; do basename "$d"; done)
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
# The window's parts are its own: outside src/host/window/ only the window (window_host.h) and a
# window's session (window_run.h) are included, and the virtual devices by the window's tests.
if grep -rn --include='*.cpp' --include='*.h' -E '#include *"host/window/' src tests bench tools fuzz 2>/dev/null |
        grep -v -e '^src/host/window/' -e '"host/window/window_host\.h"' -e '"host/window/window_run\.h"' \
            -e '^tests/window/[^:]*:[0-9]*:#include "host/window/testing/'; then
    echo "check-sources: a window's private header included outside src/host/window/ (above)"
    fail=1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ ${#files[@]} -gt 0 ] && ! "$format" --dry-run -Werror "${files[@]}" >/dev/null 2>&1; then
    echo "check-sources: these files need $format:"
    for f in "${files[@]}"; do "$format" --dry-run -Werror "$f" >/dev/null 2>&1 || echo "  $f"; done
    fail=1
fi

# Our JavaScript: the page's, its build's and the browser tests'. Run from the tree, where
# eslint.config.js tells each file's globals by its place.
mapfile -t js < <(git ls-files '*.js' '*.mjs' '*.cjs' 2>/dev/null || true)
[ ${#js[@]} -eq 0 ] || lint_js "${js[@]}"
# Our shell scripts: those named .sh and those that start with a shell's #! line (./play, ./test,
# .ci/run).
mapfile -t sh < <(git ls-files 2>/dev/null | while read -r f; do
    case $f in
        *.sh) echo "$f" ;;
        *) [ -f "$f" ] && head -n1 "$f" | grep -qE '^#!(/usr)?/bin/(env )?(ba)?sh\b' && echo "$f" ;;
    esac
done || true)
lint_shell "${sh[@]}"
[ $fail -eq 0 ] && echo "check-sources: ok"
exit $fail
