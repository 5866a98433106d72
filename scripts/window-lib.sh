# Shared by the window measurement scripts: a private X server, the game in it, CPU time from /proc.
# Sourced; the caller sets GX_BUILD (the build folder with gambolix and data/).

# Starts Xvfb on a free display number and exports DISPLAY; stop it with gx_stop_xvfb.
gx_start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    GX_XVFB_PID=$!
    local n
    read -r -t 10 n <"$fifo" || { echo "Xvfb did not start" >&2; rm -f "$fifo"; return 1; }
    rm -f "$fifo"
    export DISPLAY=":$n"
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "Xvfb on $DISPLAY does not answer" >&2
    return 1
}

gx_stop_xvfb() {
    [ -n "${GX_STATE_DIR:-}" ] && rm -rf "$GX_STATE_DIR"
    GX_STATE_DIR=
    [ -n "${GX_XVFB_PID:-}" ] && kill "$GX_XVFB_PID" 2>/dev/null && wait "$GX_XVFB_PID" 2>/dev/null
    GX_XVFB_PID=
}

# Starts the game in its window with the given options (in its data folder); sets GX_PID and
# GX_WINDOW once the window is mapped. Its configuration folder is a scratch one that has seen
# the help already (unless GX_FIRST_START is set), so the game starts straight away and the
# user's own is left alone.
gx_start_game() {
    GX_CONFIG=${GX_CONFIG:-$(mktemp -d)}
    mkdir -p "$GX_CONFIG/gambolix"
    [ -n "${GX_FIRST_START:-}" ] || : >"$GX_CONFIG/gambolix/seen-help"
    # The game's journal goes to a folder of the script's own, never into the user's.
    [ -n "${GX_STATE_DIR:-}" ] || GX_STATE_DIR=$(mktemp -d)
    (cd "$GX_BUILD/data" && XDG_CONFIG_HOME=$GX_CONFIG XDG_STATE_HOME=$GX_STATE_DIR \
        exec "$GX_BUILD/gambolix" "$@") >/dev/null 2>&1 &
    GX_PID=$!
    GX_WINDOW=
    for _ in $(seq 100); do
        GX_WINDOW=$(xdotool search --onlyvisible --name '^Gambolix$' 2>/dev/null | head -1) || true
        [ -n "$GX_WINDOW" ] && return 0
        sleep 0.1
    done
    echo "the game's window did not appear" >&2
    return 1
}

gx_stop_game() {
    [ -n "${GX_PID:-}" ] && kill "$GX_PID" 2>/dev/null && wait "$GX_PID" 2>/dev/null
    GX_PID=
    [ -n "${GX_CONFIG:-}" ] && rm -rf "$GX_CONFIG"
    GX_CONFIG=
}

# CPU time of every thread of process $1 so far, in nanoseconds (the scheduler's own count).
gx_cpu_ns() {
    local total=0 t
    for t in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$t" && total=$((total + ns))
    done
    echo "$total"
}
