# shellcheck shell=bash
# The blog's configuration file as the blog reads it, for the deploy scripts.
# Sourced by deploy/backup, deploy/restore and deploy/migrate.

# Prints the value of KEY in the configuration FILE: the whole line trimmed,
# blank and "#" lines skipped, the key before the first "=", the value up to
# a second "=", neither trimmed on its own, the last line for a key winning.
# Fails when the key is missing.
blog_config_value() {
  local file=$1 key=$2
  LC_ALL=C awk -v key="$key" '
    {
      line = $0
      sub(/^[ \t\r\n\v\f]+/, "", line)
      sub(/[ \t\r\n\v\f]+$/, "", line)
      if (line == "" || substr(line, 1, 1) == "#") next
      first = index(line, "=")
      if (first == 0) next
      if (substr(line, 1, first - 1) != key) next
      value = substr(line, first + 1)
      second = index(value, "=")
      if (second) value = substr(value, 1, second - 1)
      found = 1
    }
    END {
      if (!found) exit 1
      print value
    }' "$file"
}

# Writes a MariaDB client option file for the database of the configuration
# FILE to PATH, readable by its owner only, and prints the database's name.
# The password travels in that file, never on a command line.
blog_config_client_file() {
  local file=$1 path=$2 key value
  [ -r "$file" ] || { echo "cannot read the configuration $file" >&2; return 1; }
  (umask 077 && : >"$path")
  printf '[client]\nprotocol=tcp\ndefault-character-set=utf8mb4\n' >"$path"
  for key in DB_HOST DB_PORT DB_USER DB_PASSWORD; do
    value=$(blog_config_value "$file" "$key") || { echo "$file has no $key" >&2; return 1; }
    # Quoted, so that "#" and spaces stay part of the value; \ and " escaped.
    value=${value//\\/\\\\}
    value=${value//\"/\\\"}
    case $key in
      DB_HOST) printf 'host="%s"\n' "$value" ;;
      DB_PORT) printf 'port="%s"\n' "$value" ;;
      DB_USER) printf 'user="%s"\n' "$value" ;;
      DB_PASSWORD) printf 'password="%s"\n' "$value" ;;
    esac >>"$path"
  done
  value=$(blog_config_value "$file" DB_NAME) || { echo "$file has no DB_NAME" >&2; return 1; }
  [ -n "$value" ] || { echo "$file has an empty DB_NAME" >&2; return 1; }
  printf '%s\n' "$value"
}
