#!/usr/bin/env bash
# Times tarvik-get against curl on loopback, the pages and files served by nginx,
# and prints the ratios of wall and CPU times (tarvik-get / curl; below 1.0
# means tarvik-get is the faster):
#   1. one video page pointing at a 1 GiB file, against `curl -o` on the file itself;
#   2. 200 items (a page and a 100 KiB file each), against one curl process
#      fetching the same 200 pages and 200 files in sequence (ITEMS=20: 20 items);
# then the peak resident memory of each during the 1 GiB transfer.
#
#   bench/queue/compare-with-curl.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release. nginx is installed with apt-get when missing.
# SIZE_MIB=64 makes the large file smaller, for a quick check.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
size_mib=${SIZE_MIB:-1024}
items=${ITEMS:-200}
program=$build/bin/tarvik-get
ours_label=tarvik-get
source "$root/bench/lib.sh"

mkdir -p "$work/www/v"

echo "making a $size_mib MiB file and $items files of 100 KiB..."
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/www/v/large.flv"
large_page=$(video_page large v/large.flv)
: > "$work/small-list"
: > "$work/small-curl"
for i in $(seq -w 1 "$items"); do
  head -c $((100 * 1024)) /dev/urandom > "$work/www/v/small$i.flv"
  page=$(video_page "small$i" "v/small$i.flv")
  echo "$page" >> "$work/small-list"
  printf 'url = "%s"\noutput = "%s"\nurl = "%s"\noutput = "%s"\n' "$page" "$work/out/page$i.html" \
    "$base/v/small$i.flv" "$work/out/small$i.flv" >> "$work/small-curl"
done

run_large_tarvik() { "$program" --dir "$work/out" "$large_page"; }
run_large_curl() { curl -s -o "$work/out/large.flv" "$base/v/large.flv"; }
run_small_tarvik() { rm -f "$work"/out/small*.flv; "$program" --dir "$work/out" -a "$work/small-list"; }
run_small_curl() { rm -f "$work"/out/small*.flv; curl -s -K "$work/small-curl"; }

# A first pass of each warms the page cache and checks the copies.
check() {
  cmp -s "$work/www/v/large.flv" "$work/out/large.flv" || { echo "$1: the large copy differs" >&2; exit 1; }
  for f in "$work"/www/v/small*.flv; do
    cmp -s "$f" "$work/out/$(basename "$f")" || { echo "$1: $(basename "$f") differs" >&2; exit 1; }
  done
}
run_large_tarvik > /dev/null 2>&1 || { echo "tarvik-get failed on the large file" >&2; exit 1; }
run_small_tarvik > /dev/null 2>&1 || { echo "tarvik-get failed on the small files" >&2; exit 1; }
check tarvik-get
run_large_curl; run_small_curl
check curl

compare "$size_mib MiB behind a video page" run_large_tarvik run_large_curl 0.7 "$size_mib"
compare "$items items of a page and 100 KiB" run_small_tarvik run_small_curl 1.2

# Peak resident memory, in KiB as GNU time reports it; the goal is 32 MB for tarvik-get.
if [ ! -x /usr/bin/time ]; then
  [ "$(id -u)" -eq 0 ] || { echo "GNU time is missing; run as root to install it" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends time >/dev/null
fi
peak() { /usr/bin/time -f %M -o "$work/peak" "$@" > /dev/null 2>&1; cat "$work/peak"; }
tarvik_peak=$(peak "$program" --dir "$work/out" "$large_page")
curl_peak=$(peak curl -s -o "$work/out/large.flv" "$base/v/large.flv")
awk -v t="$tarvik_peak" -v c="$curl_peak" -v n="$size_mib" 'BEGIN {
  printf "peak resident memory during %d MiB: tarvik-get %.1f MB (goal <= 32), curl %.1f MB\n", n, t * 1.024 / 1000, c * 1.024 / 1000
}'
