#!/usr/bin/env bash
# Several items at once behind a distant server: nginx on loopback behind
# tarvik-bench-delay-proxy, which holds every piece of data DELAY_MS (25 by
# default) in each direction.
#
#  1. ITEMS (200) items of a page and a 100 KiB file: tarvik-get --jobs 5
#     against aria2c as it comes, five downloads at once, given the same pages
#     and files (aria2c cannot find a video in a page). Goal: tarvik-get's wall
#     time within 1.2 times aria2c's.
#  2. 4 items of a page and a BIG_MIB (4) MiB file whose server sends 1 MiB/s on
#     each connection: tarvik-get --jobs 4 against --jobs 1, the same items at
#     once and in turn; the ratio of their times.
#
#   bench/latency/several-at-once.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release. nginx (scripts/install-deps) is installed with
# apt-get when missing; aria2c comes with the aria2 package (scripts/install-deps).
#
# With several at once an item costs its page and one GET of its video (whose answer's
# head names and sizes it: no HEAD before), over at most five connections to the relay,
# as aria2c's five; each download's page fetcher asks one HEAD at its first use. Measured
# here (three sets of 5 runs, medians, on a machine busy with other work):
#  1. 4.80-4.93 s against aria2c's 8.10-9.32 s: 0.53-0.59 (CPU 0.43-1.04); it was 1.75
#     with a HEAD before each video and each download waiting for the network in its own
#     turn;
#  2. 1.10-1.12 s at once against 3.54-3.56 s in turn: 0.31.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
delay_ms=${DELAY_MS:-25}
items=${ITEMS:-200}
big_mib=${BIG_MIB:-4}
program=$build/bin/tarvik-get
command -v aria2c >/dev/null || { echo "aria2c is missing: scripts/install-deps installs the aria2 package" >&2; exit 1; }
nginx_server_extra='location /big/ { limit_rate 1m; }'
source "$root/bench/lib.sh"
source "$root/bench/latency/delay-proxy.sh"

mkdir -p "$work/www/v" "$work/www/big"
echo "making $items pages and files of 100 KiB, and 4 of $big_mib MiB, behind a ${delay_ms} ms delay each way..."
: > "$work/list"
: > "$work/aria2-input"
for i in $(seq -w 1 "$items"); do
  head -c $((100 * 1024)) /dev/urandom > "$work/www/v/far$i.flv"
  page=$(video_page "far$i" "v/far$i.flv" "$far")
  echo "$page" >> "$work/list"
  printf '%s\n  out=page%s.html\n%s\n  out=far%s.flv\n' "$page" "$i" "$far/v/far$i.flv" "$i" >> "$work/aria2-input"
done
: > "$work/big-list"
for i in 1 2 3 4; do
  head -c $((big_mib * 1024 * 1024)) /dev/urandom > "$work/www/big/big$i.flv"
  video_page "big$i" "big/big$i.flv" "$far" >> "$work/big-list"
done
chmod -R a+rX "$work/www"

run_tarvik() { rm -f "$work"/out/far*.flv; "$program" --jobs 5 --dir "$work/out" -a "$work/list"; }
run_aria2c() {
  rm -f "$work"/out/far*.flv "$work"/out/page*.html
  aria2c -q -i "$work/aria2-input" -d "$work/out" --allow-overwrite=true --auto-file-renaming=false
}
run_at_once() { rm -f "$work"/out/big*.flv; "$program" --jobs 4 --dir "$work/out" -a "$work/big-list"; }
run_in_turn() { rm -f "$work"/out/big*.flv; "$program" --jobs 1 --dir "$work/out" -a "$work/big-list"; }

check() {
  local folder=$1 pattern=$2 who=$3
  for f in "$work/www/$folder"/$pattern; do
    cmp -s "$f" "$work/out/$(basename "$f")" || { echo "$who: $(basename "$f") differs" >&2; exit 1; }
  done
}
run_tarvik > /dev/null 2>&1 || { echo "tarvik-get --jobs 5 failed" >&2; exit 1; }
check v 'far*.flv' "tarvik-get --jobs 5"
run_aria2c > /dev/null 2>&1 || { echo "aria2c failed" >&2; exit 1; }
check v 'far*.flv' aria2c
run_at_once > /dev/null 2>&1 || { echo "tarvik-get --jobs 4 failed" >&2; exit 1; }
check big 'big*.flv' "tarvik-get --jobs 4"

ours_label="--jobs 5" theirs_label=aria2c \
  compare "$items items of a page and 100 KiB at a ${delay_ms} ms delay each way" run_tarvik run_aria2c 1.2
ours_label="--jobs 4" theirs_label="--jobs 1" \
  compare "4 items of a page and $big_mib MiB (1 MiB/s a connection) at a ${delay_ms} ms delay each way" \
  run_at_once run_in_turn 1.0
