# Installs the Debian packages the blog needs to build, run and test.
# Sourced by scripts/run and scripts/test.

BLOG_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libboost1.81-all-dev libboost-json1.81-dev libboost-url1.81-dev
  libmariadb-dev libssl-dev libicu-dev libgtest-dev
  mariadb-server mariadb-client libjs-chart.js
)
BLOG_TEST_PACKAGES=(python3-aiosmtpd openssl curl libxml2-dev)

deps_install() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds into build/ (or $BLOG_BUILD_DIR) with every core the
# machine has (or $BLOG_BUILD_JOBS).
BLOG_BUILD_DIR=${BLOG_BUILD_DIR:-$BLOG_ROOT/build}
blog_build() {
  cmake -S "$BLOG_ROOT" -B "$BLOG_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BLOG_BUILD_DIR" -j "${BLOG_BUILD_JOBS:-$(nproc)}"
}

# A TCP port that nothing listens on right now.
free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
