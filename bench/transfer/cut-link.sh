#!/usr/bin/env bash
# A link that cuts every few MiB: nginx on loopback behind tarvik-bench-cutting-relay,
# which closes each connection once it has carried CUT_KIB towards the client.
#   1. cut every 16 MiB: Tarvik (one connection, retrying as the program does)
#      against a `curl -C -` loop, timed; goal: at most 1.5 x the loop's time;
#   2. cut every 4 MiB, the link hanging 5 ms and up to 20 ms more at each cut:
#      Tarvik must complete, byte-exact.
#
#   bench/transfer/cut-link.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release (scripts/build release -DTARVIK_BENCH=ON), RUNS
# to 3. SIZE_MIB (64), CUT_KIB (16384), JITTER_CUT_KIB (4096) and JITTER_MS (20)
# change the cases; CHECK_GOAL=0 leaves the time goal unchecked (for tiny runs, whose
# times mean nothing). Exits 1 when a copy differs, a run fails or a goal is missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
size_mib=${SIZE_MIB:-64}
cut_kib=${CUT_KIB:-16384}
jitter_cut_kib=${JITTER_CUT_KIB:-4096}
jitter_ms=${JITTER_MS:-20}
check_goal=${CHECK_GOAL:-1}
program=$build/bin/tarvik-bench-transfer
relay=$build/bin/tarvik-bench-cutting-relay
[ -x "$relay" ] || { echo "no $relay: build first (scripts/build release -DTARVIK_BENCH=ON)" >&2; exit 1; }
source "$root/bench/lib.sh"

relay_pids=()
stop_relays() { for pid in "${relay_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; cleanup; }
trap stop_relays EXIT
# start_relay CUT_BYTES JITTER_MS: sets relay_url.
start_relay() {
  local portfile=$work/relay.$RANDOM
  "$relay" "$port" "$1" "$2" > "$portfile" &
  relay_pids+=($!)
  for _ in $(seq 50); do [ -s "$portfile" ] && break; sleep 0.05; done
  relay_url="http://127.0.0.1:$(head -n1 "$portfile")/video.bin"
}

echo "making a $size_mib MiB file..."
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/www/video.bin"
chmod 644 "$work/www/video.bin"

copy=$work/out/video.bin
remove_copy() { rm -f "$copy" "$work/out/.video.bin.part" "$work/out/.video.bin.part-info"; }
untimed=remove_copy
same() { cmp -s "$work/www/video.bin" "$copy" || { echo "$1: the copy differs" >&2; exit 1; }; }

run_tarvik() { "$program" "$relay_url" "$copy" 1 retrying; }
# curl continues where the cut left the file, again and again until it ends well.
run_curl_loop() {
  local tries=0
  until curl -s -C - -o "$copy" "$relay_url"; do
    tries=$((tries + 1))
    [ "$tries" -lt 1000 ] || return 1
  done
}

start_relay $((cut_kib * 1024)) 0
remove_copy; run_tarvik; same tarvik
remove_copy; run_curl_loop; same "the curl loop"
report=$(compare "$size_mib MiB cut every $cut_kib KiB" run_tarvik run_curl_loop 1.5 "$size_mib")
echo "$report"
ratio=$(sed -n 's/.*wall \([0-9.]*\) (goal.*/\1/p' <<< "$report")

start_relay $((jitter_cut_kib * 1024)) "$jitter_ms"
failed=0
for i in $(seq "$runs"); do
  remove_copy
  took=$(timed run_tarvik | cut -d' ' -f1) || { echo "cut every $jitter_cut_kib KiB with jitter, run $i: FAILED"; failed=1; continue; }
  same "tarvik, cut with jitter"
  echo "cut every $jitter_cut_kib KiB, hanging 5 + up to $jitter_ms ms, run $i: complete, byte-exact, $took s"
done

if [ "$check_goal" = 1 ]; then
  awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }' || { echo "goal missed: $ratio > 1.5" >&2; exit 1; }
fi
exit "$failed"
