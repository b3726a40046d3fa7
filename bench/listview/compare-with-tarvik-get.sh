#!/usr/bin/env bash
# Times the download grid at its work: 1,000 adds each with its refresh and one
# fill of a full list (goals 2 s and 1 s), a select all and removal of 8,000
# items (no goal: the list rebuilds itself at each removal), and a 512 MiB transfer behind a video
# page shown in the grid offscreen against the same transfer by tarvik-get
# (goal: the grid costs at most 5 % more wall time). nginx serves the files on
# loopback and is installed with apt-get when missing.
#
#   bench/listview/compare-with-tarvik-get.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release. SIZE_MIB=64 makes the file smaller; COUNT=20
# makes the adds, the fill and the removal that small.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
size_mib=${SIZE_MIB:-512}
program=$build/bin/tarvik-bench-listview
tarvik_get=$build/bin/tarvik-get
[ -x "$tarvik_get" ] || { echo "no $tarvik_get: build first (scripts/build)" >&2; exit 1; }
source "$root/bench/lib.sh"
export QT_QPA_PLATFORM=offscreen

QT_QPA_PLATFORM=offscreen "$program" adds "${COUNT:-1000}" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$program" fill "${COUNT:-32767}" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$program" remove "${COUNT:-8000}" 2>/dev/null

mkdir -p "$work/www/v"
echo "making a $size_mib MiB file..."
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/www/v/large.flv"
page=$(video_page large v/large.flv)

run_grid() { "$program" transfer "$page" "$work/out"; }
run_tarvik_get() { "$tarvik_get" --dir "$work/out" "$page"; }

run_grid > /dev/null 2>&1 || { echo "the grid's run failed" >&2; exit 1; }
cmp -s "$work/www/v/large.flv" "$work/out/large.flv" || { echo "the grid's copy differs" >&2; exit 1; }
run_tarvik_get > /dev/null 2>&1 || { echo "tarvik-get failed" >&2; exit 1; }
cmp -s "$work/www/v/large.flv" "$work/out/large.flv" || { echo "tarvik-get's copy differs" >&2; exit 1; }

grid=() terminal=()
for i in $(seq "$runs"); do
  grid+=("$(timed run_grid)")
  terminal+=("$(timed run_tarvik_get)")
  echo "$size_mib MiB, run $i: grid ${grid[-1]}   tarvik-get ${terminal[-1]}   (wall cpu, s)"
done
gw=$(printf '%s\n' "${grid[@]}" | cut -d' ' -f1 | median)
gc=$(printf '%s\n' "${grid[@]}" | cut -d' ' -f2 | median)
tw=$(printf '%s\n' "${terminal[@]}" | cut -d' ' -f1 | median)
tc=$(printf '%s\n' "${terminal[@]}" | cut -d' ' -f2 | median)
awk -v gw="$gw" -v gc="$gc" -v tw="$tw" -v tc="$tc" -v r="$runs" -v mib="$size_mib" 'BEGIN {
  printf "%d MiB behind a video page, median of %d runs\n", mib, r
  printf "  grid:       wall %.3f s, cpu %.3f s (%.0f MiB/s)\n", gw, gc, mib / gw
  printf "  tarvik-get: wall %.3f s, cpu %.3f s (%.0f MiB/s)\n", tw, tc, mib / tw
  printf "  ratio grid/tarvik-get: wall %.3f (goal <= 1.05), cpu %.3f\n", gw / tw, gc / tc
}'
