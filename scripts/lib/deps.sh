# Installs the Debian packages the blog needs to build, run and test.
# Sourced by scripts/run and scripts/test.

BLOG_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libboost1.81-all-dev libboost-json1.81-dev libboost-url1.81-dev
  libmariadb-dev libssl-dev libicu-dev libgtest-dev
  mariadb-server mariadb-client libjs-chart.js libsource-highlight-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libstemmer-dev libbrotli-dev zlib1g-dev
  libvips-dev libavif-dev
)
BLOG_TEST_PACKAGES=(python3-aiosmtpd openssl curl libxml2-dev nginx-light systemd python3-pil prometheus python3-prometheus-client)

deps_install() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local regex_alias=()
  [[ " ${missing[*]} " == *" libsource-highlight-dev "* ]] && regex_alias=("$(deps_boost_regex_alias)")
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" "${regex_alias[@]}" >/dev/null
  [ ${#regex_alias[@]} -eq 0 ] || rm -rf "$(dirname "${regex_alias[0]}")"
}

# libsource-highlight-dev asks for the default Boost.Regex headers, which are
# older than and conflict with Boost 1.81's. Prints the path of a local package
# named libboost-regex-dev that stands for the 1.81 headers instead, as the
# default package of a newer Boost would.
deps_boost_regex_alias() {
  local dir
  dir=$(mktemp -d /tmp/blog-deps.XXXXXX)
  mkdir -p "$dir/pkg/DEBIAN"
  cat >"$dir/pkg/DEBIAN/control" <<'EOF_CONTROL'
Package: libboost-regex-dev
Version: 1.81.0.0~blog1
Architecture: all
Depends: libboost-regex1.81-dev
Maintainer: blog scripts <root@localhost>
Description: Boost.Regex headers of Boost 1.81 as the default ones
EOF_CONTROL
  dpkg-deb --root-owner-group --build "$dir/pkg" "$dir/libboost-regex-dev.deb" >/dev/null
  chmod -R a+rX "$dir"
  echo "$dir/libboost-regex-dev.deb"
}

# Configures and builds into build/ (or $BLOG_BUILD_DIR) with every core the
# machine has (or $BLOG_BUILD_JOBS), warnings as errors as CI builds (a
# warning fails the build). SANITIZE=address or SANITIZE=thread
# builds with that sanitizer, by default into build-asan/ or build-tsan/.
case ${SANITIZE:-} in
  "") blog_default_build=build ;;
  address) blog_default_build=build-asan ;;
  thread) blog_default_build=build-tsan ;;
  *) echo "SANITIZE is address, thread or empty, not '$SANITIZE'" >&2; exit 2 ;;
esac
BLOG_BUILD_DIR=${BLOG_BUILD_DIR:-$BLOG_ROOT/$blog_default_build}
blog_build() {
  cmake -S "$BLOG_ROOT" -B "$BLOG_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBLOG_SANITIZE="${SANITIZE:-}" -DBLOG_WERROR=ON >/dev/null
  cmake --build "$BLOG_BUILD_DIR" -j "${BLOG_BUILD_JOBS:-$(nproc)}"
}

# A TCP port that nothing listens on right now.
free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# The browser tests' tools: Debian's Chromium, Node.js with npm (unless both
# are on PATH already: Node.js may come from elsewhere, and Debian's npm would
# conflict with it), and the npm packages of tests/browser, pinned by its
# package-lock.json and installed into DIR/node_modules with no browser
# download of their own. Fails when any of them cannot be had.
browser_deps_install() {
  local dir=$1 lock=$BLOG_ROOT/tests/browser/package-lock.json
  deps_install chromium || return 1
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    deps_install nodejs npm || return 1
  fi
  cmp -s "$lock" "$dir/installed.lock" && [ -d "$dir/node_modules" ] && return 0
  mkdir -p "$dir" && cp "$BLOG_ROOT/tests/browser/package.json" "$lock" "$dir/" &&
    (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) &&
    cp "$lock" "$dir/installed.lock"
}
