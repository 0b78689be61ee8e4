# shellcheck shell=bash
# Load rounds with wrk and their figures. Sourced by bench/run.

# Runs wrk on CPUS with THREADS threads and CONNS connections for SECONDS
# against URL, each request with the header line HEADER when one is given;
# prints "REQUESTS_PER_SECOND P50_MS P99_MS REQUESTS ERRORS", where ERRORS
# counts socket errors and answers other than 2xx or 3xx.
wrk_round() {
  local cpus=$1 threads=$2 conns=$3 seconds=$4 url=$5 header=${6:-}
  local extra=()
  [ -z "$header" ] || extra=(-H "$header")
  taskset -c "$cpus" wrk -t"$threads" -c"$conns" -d"${seconds}s" --latency "${extra[@]}" "$url" | awk '
    function ms(v) {
      if (v ~ /us$/) return substr(v, 1, length(v) - 2) / 1000
      if (v ~ /ms$/) return substr(v, 1, length(v) - 2) + 0
      if (v ~ /s$/) return substr(v, 1, length(v) - 1) * 1000
      return v + 0
    }
    $1 == "50%" {p50 = ms($2)}
    $1 == "99%" {p99 = ms($2)}
    / requests in / {requests = $1}
    /^Requests\/sec:/ {rps = $2}
    /Socket errors:/ {gsub(/,/, ""); errors += $4 + $6 + $8 + $10}
    /Non-2xx or 3xx responses:/ {errors += $NF}
    END {printf "%.0f %.3f %.3f %d %d\n", rps, p50, p99, requests, errors}'
}

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {
    if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
