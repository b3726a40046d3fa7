#!/usr/bin/env bash
# Times tarvik-bench-transfer against `curl -o` on the same file (1 GiB) served
# by nginx on loopback, and prints the ratios of wall and CPU times
# (Tarvik / curl; below 1.0 means Tarvik is the faster).
#
#   bench/transfer/compare-with-curl.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release. nginx is installed with apt-get when missing.
# SIZE_MIB=3072 makes the file larger (to see a transfer past 2 GiB, say).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
size_mib=${SIZE_MIB:-1024}
program=$build/bin/tarvik-bench-transfer
source "$root/bench/lib.sh"

echo "making a $size_mib MiB file..."
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/www/video.bin"
chmod 644 "$work/www/video.bin"
url="$base/video.bin"

run_tarvik() { "$program" "$url" "$work/out/file"; }
run_curl() { curl -s -o "$work/out/file" "$url"; }
remove_copy() { rm -f "$work/out/file"; }
untimed=remove_copy

# A first pass of each warms the page cache and checks the copies; the
# program's own report of that pass is shown.
run_tarvik
cmp -s "$work/www/video.bin" "$work/out/file" || { echo "tarvik's copy differs" >&2; exit 1; }
run_curl
cmp -s "$work/www/video.bin" "$work/out/file" || { echo "curl's copy differs" >&2; exit 1; }

compare "$size_mib MiB over loopback from nginx into a file" run_tarvik run_curl 0.7 "$size_mib"
