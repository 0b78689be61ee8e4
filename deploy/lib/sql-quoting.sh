# shellcheck shell=bash
# Names and texts put into SQL statements by the deploy scripts.
# Sourced by deploy/restore and deploy/migrate.

# Prints NAME as a quoted identifier: `name`, a backtick doubled.
sql_name() { printf '`%s`' "${1//\`/\`\`}"; }

# Prints TEXT as a string literal: 'text', backslashes and quotes escaped.
sql_text() {
  local text=${1//\\/\\\\}
  printf "'%s'" "${text//\'/\\\'}"
}
