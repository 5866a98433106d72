#!/usr/bin/env bash
# The browser build's figures: transfer size, navigation to the board in place, idle CPU of the
# tab against an empty page (GX_IDLE_SECONDS, default 20; GX_LOADS page loads, default 10).
# Builds the page first (scripts/web.sh) and uses Debian's Chromium with playwright-core.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/web.sh" >/dev/null
node_dir="$here/build/web-build/node"
[ -d "$node_dir/node_modules/playwright-core" ] ||
    npm install --prefix "$node_dir" --no-save --no-audit --no-fund --silent playwright-core@1.65.1
GX_SITE="$here/build/web" NODE_PATH="$node_dir/node_modules" exec node "$here/tests/web/figures.cjs"
