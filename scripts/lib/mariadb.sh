# A private MariaDB server in a folder of its own: data, socket, pid file and
# log all live under DATADIR, its temporary files in DATADIR.tmp beside it,
# and it listens on 127.0.0.1:PORT only. The temporary files need a folder
# of their own: a server deletes every "#sql*" file in its tmpdir as it
# starts (mariadb-install-db's too), so with the shared /tmp each server
# started on the machine deletes the on-disk temporary tables of statements
# that other servers are running, and those statements fail.
# Sourced by scripts/run, scripts/test and scripts/lib/mariadb-ctl.

MARIADB_OS_USER=$(id -un)

mariadb_initialised() { [ -d "$1/mysql" ]; }

# mariadb_start DATADIR PORT [OPTION...]: the options are kept in DATADIR,
# so that a restart through scripts/lib/mariadb-ctl starts the same server.
mariadb_start() {
  local dir=${1%/} port=$2
  local tmp=$dir.tmp
  shift 2
  mkdir -p "$dir" "$tmp"
  if ! mariadb_initialised "$dir"; then
    TMPDIR=$tmp /usr/bin/mariadb-install-db --no-defaults --user="$MARIADB_OS_USER" --datadir="$dir" \
      --skip-test-db --skip-name-resolve >"$dir/install.log" 2>&1 ||
      { cat "$dir/install.log" >&2; return 1; }
  fi
  echo "$port" >"$dir/port"
  if [ $# -gt 0 ]; then printf '%s\n' "$@" >"$dir/options"; fi
  local options=()
  [ -f "$dir/options" ] && mapfile -t options <"$dir/options"
  TMPDIR=$tmp setsid /usr/sbin/mariadbd --no-defaults --user="$MARIADB_OS_USER" --datadir="$dir" \
    --bind-address=127.0.0.1 --port="$port" --socket="$dir/mysqld.sock" \
    --pid-file="$dir/mysqld.pid" --skip-name-resolve --log-error="$dir/error.log" \
    --tmpdir="$tmp" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci "${options[@]}" \
    </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 1 300); do
    if /usr/bin/mariadb-admin --no-defaults -S "$dir/mysqld.sock" -u"$MARIADB_OS_USER" ping >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  echo "MariaDB did not start; its log:" >&2
  tail -20 "$dir/error.log" >&2
  return 1
}

mariadb_running() {
  [ -f "$1/mysqld.pid" ] && kill -0 "$(cat "$1/mysqld.pid")" 2>/dev/null
}

# SIGTERM, then wait until the pid file is gone: the server removes it last.
mariadb_stop() {
  local dir=$1 i
  [ -f "$dir/mysqld.pid" ] || return 0
  kill -TERM "$(cat "$dir/mysqld.pid")" 2>/dev/null || true
  for i in $(seq 1 300); do
    [ -f "$dir/mysqld.pid" ] || return 0
    sleep 0.1
  done
  echo "MariaDB in $dir did not stop" >&2
  return 1
}

# Runs SQL as the server's administrator over the socket.
mariadb_sql() {
  local dir=$1
  shift
  /usr/bin/mariadb --no-defaults -S "$dir/mysqld.sock" -u"$MARIADB_OS_USER" "$@"
}

# Creates the database NAME and the user USER (for 127.0.0.1 and localhost)
# with the password PASSWORD and every privilege on that database. A user of
# that name gets the new password.
mariadb_create_db() {
  local dir=$1 name=$2 user=$3 password=$4
  mariadb_sql "$dir" <<SQL
CREATE DATABASE IF NOT EXISTS \`$name\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE OR REPLACE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE OR REPLACE USER '$user'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`$name\`.* TO '$user'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`$name\`.* TO '$user'@'localhost';
SQL
}
