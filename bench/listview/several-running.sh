#!/usr/bin/env bash
# What the window's grid costs while several items download at once under a
# full list: 4 items transferring (nginx on loopback sends each connection
# 256 KiB/s, no ranges), 32,763 finished ones listed beside them, the grid
# offscreen; the process's CPU over SECONDS (10 by default) as a share of one
# core. Goal: under 10 %.
#
#   bench/listview/several-running.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-10}
program=$build/bin/tarvik-bench-listview
nginx_server_extra='location /v/ { limit_rate 256k; max_ranges 0; }'
source "$root/bench/lib.sh"

mkdir -p "$work/www/v"
pages=()
for i in 1 2 3 4; do
  head -c $((64 * 1024 * 1024)) /dev/zero > "$work/www/v/running$i.flv"
  pages+=("$(video_page "running$i" "v/running$i.flv")")
done
chmod -R a+rX "$work/www"

QT_QPA_PLATFORM=offscreen "$program" several "$seconds" "$work/out" "${pages[@]}" 2>/dev/null
