# shellcheck shell=bash
# The cores this process may run on, and their split between the servers and
# the load. Sourced by bench/run.

# Prints the usable cores, one a line, from this process's affinity list
# ("0-3,8,10-11").
cores_usable() {
  local part parts
  IFS=, read -ra parts < <(awk '/^Cpus_allowed_list:/ {print $2}' /proc/self/status)
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}

# Joins core numbers into taskset's list form: "0-3,6".
cores_list() {
  printf '%s\n' "$@" | awk 'NR == 1 {first = last = $1; next}
    $1 == last + 1 {last = $1; next}
    {out = out sep (first == last ? first : first "-" last); sep = ","; first = last = $1}
    END {print out sep (first == last ? first : first "-" last)}'
}

# "core 0" or "cores 0-3" for the output.
cores_phrase() {
  if [ "$#" -eq 1 ]; then echo "core $1"; else echo "cores $(cores_list "$@")"; fi
}
