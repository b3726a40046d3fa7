#!/usr/bin/env bash
# Times tarvik-get against curl when the server is far away: nginx on loopback
# behind tarvik-bench-delay-proxy, which holds every piece of data DELAY_MS
# (25 by default) in each direction, so that a request costs a 50 ms round trip
# and a new connection one more. 50 items (a page and a 100 KiB file each):
# tarvik-get takes the 50 pages, one curl process fetches the same 50 pages and
# 50 files in sequence. Prints the ratios of wall and CPU times (tarvik-get /
# curl; below 1.0 means tarvik-get is the faster).
#
#   bench/latency/compare-with-curl.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release. nginx is installed with apt-get when missing.
#
# tarvik-get asks three questions an item (page, HEAD, file) where curl asks
# two, but while one video transfers it prepares the next few items (page, then
# HEAD) on other connections, so that an item's turn costs about one round trip.
# Measured here: 0.56 (2.89 s against 5.18 s); one item ahead gave 1.22.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
delay_ms=${DELAY_MS:-25}
items=50
program=$build/bin/tarvik-get
ours_label=tarvik-get
source "$root/bench/lib.sh"
source "$root/bench/latency/delay-proxy.sh"

mkdir -p "$work/www/v"
echo "making $items pages and files of 100 KiB behind a ${delay_ms} ms delay each way..."
: > "$work/list"
: > "$work/curl-config"
for i in $(seq -w 1 "$items"); do
  head -c $((100 * 1024)) /dev/urandom > "$work/www/v/far$i.flv"
  page=$(video_page "far$i" "v/far$i.flv" "$far")
  echo "$page" >> "$work/list"
  printf 'url = "%s"\noutput = "%s"\nurl = "%s"\noutput = "%s"\n' \
    "$page" "$work/out/page$i.html" "$far/v/far$i.flv" "$work/out/far$i.flv" >> "$work/curl-config"
done
chmod -R a+rX "$work/www"

run_tarvik() { rm -f "$work"/out/far*.flv; "$program" --dir "$work/out" -a "$work/list"; }
run_curl() { rm -f "$work"/out/far*.flv; curl -s -K "$work/curl-config"; }

check() {
  for f in "$work"/www/v/far*.flv; do
    cmp -s "$f" "$work/out/$(basename "$f")" || { echo "$1: $(basename "$f") differs" >&2; exit 1; }
  done
}
run_tarvik > /dev/null 2>&1 || { echo "tarvik-get failed" >&2; exit 1; }
check tarvik-get
run_curl
check curl

compare "$items items at a ${delay_ms} ms delay each way" run_tarvik run_curl 0.80
