#!/usr/bin/env bash
# The rooms' server: Debian's nats-server with the project's configuration. JetStream's store in
# the state folder, WebSocket on for the page, and one account for every player, whose users may
# make and read a stream and publish into a room, but may not list the streams, delete, purge or
# change one, or subscribe to the rooms' subjects themselves (what they read comes through a
# consumer of a stream they must know the name of, which only the room's code gives).
#
#   scripts/net.sh serve [--port 4222] [--ws-port 8081] [--dir DIR]
#       # one server in the foreground, its addresses printed (Ctrl+C stops it)
#   scripts/net.sh cluster [--port 4222] [--dir DIR]
#       # three servers, a JetStream cluster on ports PORT, PORT+1, PORT+2 (and their routes
#       # and WebSocket ports above), in the foreground
#   scripts/net.sh config --port P [--ws-port W] [--dir DIR] [--name N --routes R --cluster-port C]
#       # the configuration alone, on standard output (the tests start their servers with it)
set -euo pipefail
GX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
GX_USAGE="scripts/net.sh serve|cluster|config [--port P] [--ws-port W] [--dir DIR]"
usage() { echo "usage: $GX_USAGE" >&2; exit 2; }

command=${1:-}; [ -n "$command" ] || usage; shift
port=4222 ws_port="" dir="" name="" routes="" cluster_port=""
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
        --port) port=$2 ;;
        --ws-port) ws_port=$2 ;;
        --dir) dir=$2 ;;
        --name) name=$2 ;;
        --routes) routes=$2 ;;
        --cluster-port) cluster_port=$2 ;;
        *) usage ;;
    esac
    shift 2
done
state=${XDG_STATE_HOME:-$HOME/.local/state}/gambolix/server
[ -n "$dir" ] || dir=$state

# The configuration of one server.
config() {
    local port=$1 ws=$2 dir=$3 name=$4 routes=$5 cport=$6
    cat <<CONF
listen: 127.0.0.1:$port
server_name: ${name:-gambolix-$port}
pid_file: "$dir/nats-$port.pid"
# A message is one poll's input, sealed: far below this.
max_payload: 8KB
max_connections: 20000
jetstream {
    store_dir: "$dir/jetstream-$port"
    max_memory_store: 64MB
    max_file_store: 4GB
}
CONF
    if [ -n "$ws" ]; then
        cat <<CONF
websocket {
    listen: "127.0.0.1:$ws"
    no_tls: true
}
CONF
    fi
    if [ -n "$cport" ]; then
        cat <<CONF
cluster {
    name: gambolix
    listen: 127.0.0.1:$cport
    routes: [$routes]
}
CONF
    fi
    cat <<'CONF'
accounts {
    PLAYERS {
        jetstream {
            max_memory: 0
            max_file: 2GB
            max_streams: 20000
            max_consumers: 100000
        }
        users: [
            {
                user: player
                password: player
                permissions: {
                    publish: {
                        # Permissions match whole tokens: a stream's name is one, so any name
                        # may be made, read and followed, but no list of them had.
                        allow: ["gbx.*.in", "$JS.API.INFO", "$JS.API.STREAM.CREATE.*",
                                "$JS.API.STREAM.INFO.*", "$JS.API.CONSUMER.CREATE.*",
                                "$JS.API.CONSUMER.CREATE.*.>", "$JS.API.CONSUMER.INFO.*.*",
                                "$JS.API.CONSUMER.DELETE.*.*", "$JS.API.CONSUMER.MSG.NEXT.*.*",
                                "$JS.FC.>", "$JS.ACK.>", "_INBOX.>"]
                    }
                    subscribe: { allow: ["_INBOX.>"] }
                }
            }
        ]
    }
}
# Nobody holds a secret: a connection without a user is the player.
no_auth_user: player
CONF
}

case $command in
    config)
        config "$port" "$ws_port" "$dir" "$name" "$routes" "$cluster_port"
        ;;
    serve)
        command -v nats-server >/dev/null || { echo "net.sh: nats-server is not installed (apt-get install nats-server)" >&2; exit 1; }
        mkdir -p "$dir"
        # Beside scripts/web.sh serve's page on 8080; the window's link for the page names it.
        [ -n "$ws_port" ] || ws_port=8081
        config "$port" "$ws_port" "$dir" "" "" "" >"$dir/server-$port.conf"
        echo "rooms' server: nats://127.0.0.1:$port (for gambolix --server), ws://127.0.0.1:$ws_port (for the page)"
        echo "store: $dir/jetstream-$port"
        exec nats-server -c "$dir/server-$port.conf"
        ;;
    cluster)
        command -v nats-server >/dev/null || { echo "net.sh: nats-server is not installed" >&2; exit 1; }
        mkdir -p "$dir"
        pids=()
        trap 'kill "${pids[@]}" 2>/dev/null; wait' EXIT INT TERM
        urls=()
        for i in 0 1 2; do
            p=$((port + i)); c=$((port + 100 + i)); w=$((port + 200 + i))
            r=""
            for j in 0 1 2; do [ $j -eq $i ] || r+="${r:+, }nats-route://127.0.0.1:$((port + 100 + j))"; done
            config "$p" "$w" "$dir" "gambolix-$i" "$r" "$c" >"$dir/server-$p.conf"
            nats-server -c "$dir/server-$p.conf" >"$dir/server-$p.log" 2>&1 &
            pids+=($!)
            urls+=("nats://127.0.0.1:$p")
        done
        echo "rooms' cluster: $(IFS=,; echo "${urls[*]}") (for gambolix --server)"
        echo "logs: $dir/server-*.log"
        wait
        ;;
    *) usage ;;
esac
