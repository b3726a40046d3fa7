#!/usr/bin/env bash
# Times tarvik-bench-transfer against curl and aria2c where the server limits
# each connection: nginx on loopback with limit_rate 2m (2 MiB/s a connection),
# a 32 MiB file. Side by side in one run, with the ratios:
#   1. ranges offered: Tarvik (up to 8 connections, added as they pay) against
#      curl (one connection) and aria2c -x8 -s8 -k1M (eight from the start);
#   2. ranges refused (max_ranges 0): Tarvik against curl;
#   3. peak resident memory of Tarvik on 8 connections.
# Every copy is checked byte for byte.
#
#   bench/transfer/compare-spread.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release (scripts/build release -DTARVIK_BENCH=ON), RUNS
# to 3. nginx and aria2 are installed with apt-get when missing. SIZE_MIB and RATE (an
# nginx rate, 2m) change the case.
#
# Measured on this machine: ranges offered 1.23 s against curl 15.03 s (0.08) and
# aria2c 1.25 s (0.98); no ranges 1.00 of curl; peak resident memory 31.5 MB.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
size_mib=${SIZE_MIB:-32}
rate=${RATE:-2m}
program=$build/bin/tarvik-bench-transfer

if ! command -v aria2c >/dev/null 2>&1; then
  [ "$(id -u)" -eq 0 ] || { echo "aria2c is missing; run as root to install it" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends aria2 >/dev/null
fi
if [ ! -x /usr/bin/time ]; then
  [ "$(id -u)" -eq 0 ] || { echo "GNU time is missing; run as root to install it" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends time >/dev/null
fi

nginx_server_extra="limit_rate $rate; location /noranges/ { max_ranges 0; }"
source "$root/bench/lib.sh"

echo "making a $size_mib MiB file, served at $rate a connection..."
mkdir -p "$work/www/noranges"
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/www/video.bin"
cp "$work/www/video.bin" "$work/www/noranges/video.bin"
chmod -R a+rX "$work/www"

copy=$work/out/file
remove_copy() { rm -f "$copy" "$copy.aria2"; }
untimed=remove_copy
same() { cmp -s "$work/www/video.bin" "$copy" || { echo "$1: the copy differs" >&2; exit 1; }; }

run_tarvik() { "$program" "$1" "$copy"; }
run_curl() { curl -s -o "$copy" "$1"; }
run_aria2() {
  aria2c -q -x8 -s8 -k1M --allow-overwrite=true --auto-file-renaming=false --file-allocation=none \
    -d "$work/out" -o file "$1"
}

# side_by_side NAME URL TOOL...: RUNS alternating runs of each tool, every copy checked;
# prints the medians and the ratios of the first tool to each other.
side_by_side() {
  local name=$1 url=$2; shift 2
  local tools=("$@")
  declare -A walls cpus
  for i in $(seq "$runs"); do
    local line="$name, run $i:"
    for tool in "${tools[@]}"; do
      local t
      t=$(timed "run_$tool" "$url")
      same "$tool"
      walls[$tool]+="${t% *} "
      cpus[$tool]+="${t#* } "
      line+="  $tool $t"
    done
    echo "$line   (wall cpu, s)"
  done
  echo "$name, median of $runs runs"
  local first=${tools[0]} fw fc
  fw=$(printf '%s\n' ${walls[$first]} | median)
  fc=$(printf '%s\n' ${cpus[$first]} | median)
  for tool in "${tools[@]}"; do
    local w c
    w=$(printf '%s\n' ${walls[$tool]} | median)
    c=$(printf '%s\n' ${cpus[$tool]} | median)
    awk -v t="$tool" -v w="$w" -v c="$c" -v mib="$size_mib" \
      'BEGIN { printf "  %-7s wall %6.3f s, cpu %.3f s (%.1f MiB/s)\n", t ":", w, c, mib / w }'
    [ "$tool" = "$first" ] && continue
    awk -v f="$first" -v t="$tool" -v fw="$fw" -v w="$w" -v goal="${goals[$tool]}" \
      'BEGIN { printf "  ratio %s/%s: wall %.2f (goal <= %s)\n", f, t, fw / w, goal }'
  done
}

declare -A goals=([curl]=0.20 [aria2]=1.0)
side_by_side "$size_mib MiB at $rate a connection, ranges offered" "$base/video.bin" tarvik curl aria2
goals=([curl]=1.05)
side_by_side "$size_mib MiB at $rate a connection, no ranges" "$base/noranges/video.bin" tarvik curl

# Peak resident memory, in KiB as GNU time reports it.
remove_copy
/usr/bin/time -f %M -o "$work/peak" "$program" "$base/video.bin" "$copy" > "$work/report"
same tarvik
awk -v k="$(cat "$work/peak")" -v r="$(cat "$work/report")" \
  'BEGIN { printf "peak resident memory, ranges offered: %.1f MB (goal <= 40); %s\n", k * 1.024 / 1000, r }'
