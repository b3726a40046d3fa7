#!/usr/bin/env bash
# Many small items: COUNT video pages of 512-byte videos (10,000 by default),
# tarvik-get against one curl process fetching the same pages and files in
# sequence, the pages and files served by nginx on loopback. Prints the wall and
# CPU ratios (tarvik-get / curl) against the goals 1.8 and 2.0, then the system
# calls of one tarvik-get run by strace -c (STRACE=0: none).
#
#   bench/queue/many-small.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release, RUNS to 3.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
count=${COUNT:-10000}
program=$build/bin/tarvik-get
ours_label=tarvik-get
source "$root/bench/lib.sh"

mkdir -p "$work/www/v"
echo "making $count pages of 512-byte videos..."
head -c 512 /dev/urandom > "$work/video"
: > "$work/list"
: > "$work/curl-config"
for i in $(seq -w 1 "$count"); do
  cp "$work/video" "$work/www/v/tiny$i.flv"
  page=$(video_page "tiny$i" "v/tiny$i.flv")
  echo "$page" >> "$work/list"
  printf 'url = "%s"\noutput = "%s/out/page%s.html"\nurl = "%s/v/tiny%s.flv"\noutput = "%s/out/tiny%s.flv"\n' \
    "$page" "$work" "$i" "$base" "$i" "$work" "$i" >> "$work/curl-config"
done

clear_out() { rm -rf "$work/out"; mkdir -p "$work/out"; }
untimed=clear_out
run_tarvik() { "$program" --dir "$work/out" -a "$work/list"; }
run_curl() { curl -s -K "$work/curl-config"; }

clear_out
run_tarvik > /dev/null 2>&1 || { echo "tarvik-get failed" >&2; exit 1; }
copies=$(find "$work/out" -name 'tiny*.flv' | wc -l)
[ "$copies" -eq "$count" ] || { echo "tarvik-get made $copies copies of $count" >&2; exit 1; }
cmp -s "$work/video" "$work/out/tiny$(seq -w 1 "$count" | tail -1).flv" || { echo "a copy differs" >&2; exit 1; }
leftover=$(find "$work/out" -name '.*' | wc -l)
[ "$leftover" -eq 0 ] || { echo "tarvik-get left $leftover hidden files behind" >&2; exit 1; }

compare "$count items of a page and 512 B" run_tarvik run_curl 1.8
echo "  goal cpu <= 2.0"

if [ "${STRACE:-1}" != 0 ]; then
  if ! command -v strace >/dev/null 2>&1; then
    [ "$(id -u)" -eq 0 ] || { echo "strace is missing; run as root to install it" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends strace >/dev/null
  fi
  clear_out
  strace -f -c -o "$work/strace" "$program" --dir "$work/out" -a "$work/list" > /dev/null 2>&1
  echo "system calls of one tarvik-get run over $count items (per item: calls / $count):"
  awk -v n="$count" 'NR > 2 && $NF ~ /^(openat|rename|renameat|renameat2|unlink|unlinkat|stat|newfstatat|statx|fstat|lstat|write|read|fsync|fdatasync|total)$/ {
    calls = $4; printf "  %-12s %9d  %.2f per item\n", $NF, calls, calls / n }' "$work/strace"
fi
