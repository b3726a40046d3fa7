#!/usr/bin/env bash
# Times tarvik-get over long address lists, to show that filling and running
# the list stays linear: 10,000, 20,000 and 40,000 addresses (the last beyond
# the list's 32,767, so the addresses left out are counted too). The addresses
# belong to no supported site, so every item ends at once and no network is used.
#
#   bench/queue/full-list.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/release. Prints wall and CPU seconds for each size.
# COUNTS="100 200" times other sizes.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
program=$build/bin/tarvik-get
[ -x "$program" ] || { echo "no $program: build first (scripts/build)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarvik-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

printf '%8s %8s %8s\n' addresses wall cpu
for count in ${COUNTS:-10000 20000 40000}; do
  seq 1 "$count" | sed 's|^|http://www.example.org/watch?v=|' > "$work/list"
  # The exit status is 1: every item ends ERROR. Anything else is a failed run.
  status=0
  HOME=$work/home /usr/bin/time -o "$work/time" -f '%e %U %S' \
    "$program" --dir "$work/out" -a "$work/list" > /dev/null 2>&1 || status=$?
  [ "$status" -eq 1 ] || { echo "tarvik-get ended with status $status" >&2; exit 1; }
  # time says first that the status was not 0.
  read -r wall user system < <(tail -n 1 "$work/time")
  printf '%8d %8.2f %8.2f\n' "$count" "$wall" "$(echo "$user + $system" | bc)"
done
