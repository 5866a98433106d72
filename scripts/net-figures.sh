#!/usr/bin/env bash
# The rooms' figures, side by side in one run (docs/FIGURES.md, "Rooms over the network"): the
# time from one participant's input to the other's message opened, on loopback and across a
# 100 ms link, headless at both ends and then between the page in Debian's Chromium and a
# desktop participant, both ways (tests/web/room_figures.cjs); rooms held by one server and by a
# cluster of three, each room moving a piece every 2 s, and the cluster again with its metadata
# leader killed (kill -9) 10 s into the spell; with the servers' CPU and the bench's own
# (gambolix-room-bench measures both), and the browser's. Each row has servers of its own, each
# with the rooms' opener (gambolix-rooms) beside it as net.sh starts them. Everything runs in a
# network namespace of its own (the link's two ends in two more, joined through Debian's
# vde_switch and wirefilter), so it needs root; it touches no address outside them. The page is
# built first (scripts/web.sh, with this build's data set) and driven by playwright-core.
# --link-only measures the rows across the link alone (headless, and the page's), a few minutes
# less than the whole run.
#   scripts/net-figures.sh [--build DIR] [--seconds N] [--rooms "1000"] [--link-only]
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
GX_USAGE="scripts/net-figures.sh [--build DIR] [--seconds N] [--rooms \"1000\"] [--link-only]"
build="" seconds=30 rooms_list="1000" link_only=""
args=("$@")
while [ $# -gt 0 ]; do
    case $1 in
        --build) gx_needs_value "$@"; build=$2; shift 2 ;;
        --seconds) gx_needs_value "$@"; seconds=$2; shift 2 ;;
        --rooms) gx_needs_value "$@"; rooms_list=$2; shift 2 ;;
        --link-only) link_only=1; shift ;;
        *) gx_usage ;;
    esac
done
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -le 20 ]; then
    echo "net-figures.sh: --seconds is more than 20 (a node is killed 10 s in, 10 s to settle)" >&2
    exit 2
fi
for r in $rooms_list; do [[ $r =~ ^[1-9][0-9]*$ ]] || gx_usage; done
if [ -z "${GX_NET_FIGURES_INSIDE:-}" ]; then
    gx_ensure_packages nats-server vde2 iproute2 "${GX_WEB_TEST_PACKAGES[@]}"
    gx_build "$build" gambolix-room-bench gambolix-rooms gambolix-data
    # The page as its tests build it (one build at a time into build/web), and what drives it.
    mkdir -p "$GX_ROOT/build/web-build"
    (
        flock 9
        "$GX_ROOT/scripts/web.sh" --data "$GX_BUILD/data" >/dev/null
    ) 9>"$GX_ROOT/build/web-build.lock"
    gx_web_node_packages "$GX_ROOT/build/web-build/node"
    echo "commit $(git -C "$GX_ROOT" rev-parse --short HEAD)$(git -C "$GX_ROOT" diff --quiet HEAD || echo ' (with changes)')"
    exec unshare -n env GX_NET_FIGURES_INSIDE="$GX_BUILD" "$0" "${args[@]}"
fi
GX_BUILD=$GX_NET_FIGURES_INSIDE
export GX_ROOMS_PROGRAM=$GX_BUILD/gambolix-rooms
bench=$GX_BUILD/bench/gambolix-room-bench
ip link set lo up
work=$(mktemp -d)
# The browser's settings and state go to scratch folders, never the user's.
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache
# The servers' capacity: every row's rooms and half as many again, each room's most (1 MB, far
# above a spell's messages) kept for it out of the store.
most=0
for r in $rooms_list; do [ "$r" -gt "$most" ] && most=$r; done
capacity=(--rooms $((most + most / 2 + 10)) --room-mb 1 --connections $((4 * most + 100)))
# The bench's rooms all come from one address: the opener lets it open them all.
opener_limits=(--rooms-per-hour 1000000 --rooms-per-address 1000000)
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # The servers write their stores until they have gone: wait for them before going on.
    for pid in "${pids[@]}"; do
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
    pids=()
}
cleanup() {
    stop_all
    ip netns del gx-figures-server 2>/dev/null || true
    ip netns del gx-figures-client 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Servers of the project's configuration, in a folder of their own, and their opener:
#   start_servers DIR one|cluster [NETNS]
# sets $urls (for the bench), $server_pids (theirs, comma-separated).
start_servers() {
    local dir=$1 kind=$2 ns=${3:-} run=() i p r list=() ports=() listen=() ws=()
    # Across the link the server's namespace is reached at its own address, not loopback, and
    # its WebSocket is on for the page.
    [ -n "$ns" ] && run=(ip netns exec "$ns") listen=(--listen 0.0.0.0) ws=(--ws-port 8081)
    mkdir -p "$dir"
    if [ "$kind" = one ]; then
        ports=(4222)
        "$GX_ROOT/scripts/net.sh" config --port 4222 --dir "$dir" "${capacity[@]}" "${listen[@]}" \
            "${ws[@]}" >"$dir/s-4222.conf"
    else
        ports=(5222 5223 5224)
        for i in 0 1 2; do
            r=""
            for j in 0 1 2; do [ "$j" -eq "$i" ] || r+="${r:+,}nats-route://127.0.0.1:$((6222 + j))"; done
            "$GX_ROOT/scripts/net.sh" config --port $((5222 + i)) --dir "$dir" --name "n$i" \
                --routes "$r" --cluster-port $((6222 + i)) "${capacity[@]}" "${listen[@]}" \
                >"$dir/s-$((5222 + i)).conf"
        done
    fi
    for p in "${ports[@]}"; do
        "${run[@]}" nats-server -c "$dir/s-$p.conf" >"$dir/s-$p.log" 2>&1 &
        pids+=($!)
        list+=("nats://127.0.0.1:$p")
    done
    for p in "${ports[@]}"; do
        for _ in $(seq 100); do [ -s "$dir/nats-$p.pid" ] && break; sleep 0.1; done
    done
    local replicas=()
    [ "$kind" = cluster ] && replicas=(--replicas 3)
    "${run[@]}" "$GX_ROOMS_PROGRAM" serve "$dir" --server "$(IFS=,; echo "${list[*]}")" \
        "${replicas[@]}" "${opener_limits[@]}" >"$dir/opener.log" 2>&1 &
    pids+=($!)
    urls=$(IFS=,; echo "${list[*]}")
    # (nats-server writes its pid without a newline)
    server_pids=$(for p in "${ports[@]}"; do cat "$dir/nats-$p.pid"; echo; done | paste -sd,)
    sleep 1
}

# The cluster's metadata leader now: the server that last said it became it.
meta_leader_pid() {
    local dir=$1 best="" at="" p t
    for p in 5222 5223 5224; do
        t=$({ grep "Self is new JetStream cluster metadata leader" "$dir/s-$p.log" || true; } |
            tail -n 1 | cut -d' ' -f2-3)
        if [ -n "$t" ] && [[ -z $at || $t > $at ]]; then at=$t best=$p; fi
    done
    [ -n "$best" ] && cat "$dir/nats-$best.pid"
}

rows=()
# The value after NAME in the bench's line; nothing when it has none.
field() { { grep -oE "(^| )$1 [0-9.]+" <<<"$2" || true; } | head -n 1 | awk '{print $2}'; }
# add_row LABEL ROOMS LINE: a row of a line such as the bench prints (rows for a kill's spells).
add_row() {
    local label=$1 rooms=$2 out=$3
    local count median p99 max rtt bcpu scpu per browser
    count=$(field messages "$out") median=$(field median_ms "$out") p99=$(field p99_ms "$out")
    max=$(field max_ms "$out") rtt=$(field rtt_ms "$out") bcpu=$(field bench_cpu "$out")
    scpu=$(field servers_cpu "$out") browser=$(field browser_cpu "$out")
    per=$(awk -v c="${scpu:-0}" -v r="$rooms" 'BEGIN {printf "%.3f", c / r}')
    rows+=("| $label | $rooms | ${count:-0} | ${median:-?} ms | ${p99:-?} ms | ${max:-?} ms | ${rtt:-?} ms | ${scpu:-?}% | $per% | ${bcpu:-?}%${browser:+ (Chromium: $browser%)} |")
    local kill
    kill=$(grep '^kill_after_s' <<<"$out" || true)
    if [ -n "$kill" ]; then
        # kill_after_s K settle_s S before N MED P99 MAX during N MED P99 MAX over_20ms N after N MED P99 MAX
        read -r _ k _ settle _ bn bm bp bx _ dn dm dp dx _ over _ an am ap ax <<<"$kill"
        rows+=("| … its messages sent before the kill (${k%.*} s in) | | $bn | $bm ms | $bp ms | $bx ms | | | | |")
        rows+=("| … sent in the ${settle%.*} s after it ($over over 20 ms) | | $dn | $dm ms | $dp ms | $dx ms | | | | |")
        rows+=("| … sent from ${settle%.*} s after it | | $an | $am ms | $ap ms | $ax ms | | | | |")
    fi
}
# measure LABEL ROOMS INTERVAL_MS [BENCH ARGS...]: the bench's row (rows for a kill's spells).
measure() {
    local label=$1 rooms=$2 interval=$3; shift 3
    local out
    out=$("${prefix[@]}" "$bench" --servers "$urls" --server-pids "$server_pids" --rooms "$rooms" \
        --interval-ms "$interval" --seconds "$seconds" "$@" 2>"$work/bench.err") || true
    cat "$work/bench.err" >&2
    echo "$out" >&2
    add_row "$label" "$rooms" "$out"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
prefix=()
# The rows on loopback: one room, then ROOMS on one server, on the cluster, and through its
# loss.
loopback_rows() {
    local r leader
    start_servers "$work/loopback" one
    measure "loopback, one server, an input every 200 ms" 1 200
    stop_all
    for r in $rooms_list; do
        start_servers "$work/one-$r" one
        measure "one server, a move every 2 s in each room" "$r" 2000
        stop_all
    done
    for r in $rooms_list; do
        start_servers "$work/cluster-$r" cluster
        measure "cluster of three (replicas 3), a move every 2 s" "$r" 2000
        stop_all
    done
    for r in $rooms_list; do
        start_servers "$work/loss-$r" cluster
        # The leader is known once the cluster has formed; the bench kills it 10 s into its spell.
        leader=""
        for _ in $(seq 100); do leader=$(meta_leader_pid "$work/loss-$r") && break; sleep 0.2; done
        [ -n "$leader" ] || { echo "net-figures.sh: the cluster chose no metadata leader" >&2; exit 1; }
        measure "the cluster, its metadata leader killed (kill -9) 10 s in" "$r" 2000 \
            --kill "$leader" --kill-after 10 --settle 10
        stop_all
    done
}
[ -n "$link_only" ] || loopback_rows

# The 100 ms link: the server's end and the client's in namespaces of their own, each on a
# bridge, the bridges joined by a hub's tap and wirefilter, 50 ms (+-5) each way.
ip netns add gx-figures-server
ip netns add gx-figures-client
for side in server client; do
    ip link add "br-$side" type bridge
    ip link set "br-$side" up
    ip link add "v-$side" type veth peer name "v-$side-in"
    ip link set "v-$side-in" netns "gx-figures-$side"
    ip link set "v-$side" master "br-$side" up
done
ip tuntap add gx-tap-a mode tap
ip tuntap add gx-tap-b mode tap
ip link set gx-tap-a master br-server up
ip link set gx-tap-b master br-client up
ip netns exec gx-figures-server sh -c 'ip link set lo up; ip addr add 10.77.0.1/24 dev v-server-in; ip link set v-server-in up'
ip netns exec gx-figures-client sh -c 'ip link set lo up; ip addr add 10.77.0.2/24 dev v-client-in; ip link set v-client-in up'
vde_switch --daemon --hub --tap gx-tap-a --sock "$work/hub" --pidfile "$work/hub.pid" </dev/null >"$work/hub.log" 2>&1
sleep 0.5
# wirefilter ends with its standard input: a pipe kept open, in a process group of its own.
setsid -f sh -c "echo \$\$ >'$work/wire.group'; sleep infinity | wirefilter -v '$work/hub:tap://gx-tap-b' -d 50+5" </dev/null >"$work/wire.log" 2>&1
sleep 1
start_servers "$work/link" one gx-figures-server
urls=nats://10.77.0.1:4222
prefix=(ip netns exec gx-figures-client)
measure "across a 100 ms link (50 ms +-5 each way), an input every 500 ms" 1 500
stop_all
# The page in Chromium and a desktop participant in one room, both on the client's end as the
# headless row's two are (each message crosses the link twice): the desktop participant is the
# bench's own link, which a window would follow with at most its frame (scripts/response.sh).
start_servers "$work/page" one gx-figures-server
out=$(ip netns exec gx-figures-client env GX_SITE="$GX_ROOT/build/web" GX_BENCH="$bench" \
    GX_SERVERS=nats://10.77.0.1:4222 GX_WS=ws://10.77.0.1:8081 GX_SERVER_PIDS="$server_pids" \
    GX_SECONDS="$seconds" GX_INTERVAL_MS=500 NODE_PATH="$GX_ROOT/build/web-build/node/node_modules" \
    node "$GX_ROOT/tests/web/room_figures.cjs" 2>"$work/page.err") || true
cat "$work/page.err" >&2
echo "$out" >&2
up=$(grep '^page_to_desktop' <<<"$out" || true)
add_row "… the page (Chromium) to a desktop participant, a pointer move every 500 ms" 1 "$up"
rows+=("| … … from the page's send, its program's poll left out | | $(field messages "$up") | $(field send_median_ms "$up") ms | $(field send_p99_ms "$up") ms | $(field send_max_ms "$up") ms | | | | |")
add_row "… a desktop participant to the page, a move every 500 ms" 1 \
    "$(grep '^desktop_to_page' <<<"$out" || true)"
stop_all
if [ -s "$work/wire.group" ]; then kill -- "-$(cat "$work/wire.group")" 2>/dev/null || true; fi
if [ -s "$work/hub.pid" ]; then kill "$(cat "$work/hub.pid")" 2>/dev/null || true; fi

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| | rooms | messages measured | median | 99th percentile | largest | network round trip | servers' CPU (of one core) | per room | the bench's CPU |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"
