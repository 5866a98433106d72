# shellcheck shell=bash
# The lists are read by the scripts that source this file.
# shellcheck disable=SC2034
# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by ./play and ./test; takes the list of packages to make sure of.
gx_ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# libnats-dev (the NATS client) and libssl-dev (libcrypto) for the rooms shared over the network.
GX_BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libadplug-dev libpng-dev libnats-dev
                   libssl-dev)
# What cpack needs for the Debian package: dpkg-shlibdeps (dpkg-dev) and file.
GX_PACKAGE_PACKAGES=(dpkg-dev file)
# The browser build (scripts/web.sh): Emscripten, and dpkg-source for adplug's source package.
GX_WEB_PACKAGES=(emscripten dpkg-dev python3)
# The browser tests drive Debian's Chromium (with playwright-core from npm, which downloads no
# browser of its own).
GX_WEB_TEST_PACKAGES=(chromium)
GX_TEST_PACKAGES=(libgtest-dev googletest libbenchmark-dev clang-format clang-14 libclang-rt-14-dev
                  xvfb xdotool x11-utils openbox libxtst-dev imagemagick sox xauth man-db
                  desktop-file-utils hyperfine time "${GX_PACKAGE_PACKAGES[@]}" lintian
                  nats-server nftables iproute2 vde2 openssl caddy shellcheck)

# Installs npm packages into DIR when any of them is missing (all of them at once, since npm's
# --no-save drops what an install does not name); fails when npm cannot.
gx_node_packages() {
    local dir=$1 p
    shift
    mkdir -p "$dir"
    # One install at a time into a folder (the page's tests start at once, and two installs into
    # one folder undo each other's); a package counts as installed by its package.json, which an
    # install cut short leaves out.
    (
        flock 8
        for p in "$@"; do
            [ -f "$dir/node_modules/${p%@*}/package.json" ] && continue
            npm install --prefix "$dir" --no-save --no-audit --no-fund --silent "$@" >/dev/null 2>&1
            exit
        done
    ) 8>"$dir.lock"
}

# The page's scripts are bundled by esbuild (scripts/web.sh), the room's client with npm's NATS
# client, at the versions it was made with, into build/web-build/page-node.
GX_PAGE_NODE_PACKAGES=(@nats-io/nats-core@3.4.0 @nats-io/jetstream@3.4.0 esbuild@0.28.2)

# The source check (scripts/check-sources.sh) lints our JavaScript with eslint and its
# recommended rules (@eslint/js), the browser's and node's globals named by `globals`, into
# build/web-build/lint-node.
GX_LINT_NODE_PACKAGES=(eslint@10.17.0 @eslint/js@10.0.1 globals@17.15.1)

# The page's tests and figures drive Debian's Chromium through these npm packages, installed into
# build/web-build/node (never a browser of their own): playwright-core drives it, axe-core is
# the accessibility checker the page is held to, lighthouse (12.2.3, the last to run on Debian's
# Node 20) scores it.
GX_WEB_NODE_PACKAGES=(playwright-core@1.65.1 axe-core@4.14.1 lighthouse@12.2.3)
gx_web_node_packages() {
    gx_node_packages "$1" "${GX_WEB_NODE_PACKAGES[@]}"
}
