#!/usr/bin/env bash
# What the clipboard agent costs while it waits: its CPU time over a stretch of
# polling (once a second) and its resident memory, on a private X server whose
# clipboard holds a text that is no address, so that every tick reads it.
#
#   bench/clip/idle-cost.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR defaults to build/release, SECONDS to 60. Needs Xvfb and xclip
# (scripts/install-deps). Goals: under 0.1 % of one core, at most 30 MB.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-60}
clip=$build/bin/Clip
[ -x "$clip" ] || { echo "no $clip: build first (scripts/build)" >&2; exit 1; }
command -v Xvfb >/dev/null && command -v xclip >/dev/null || { echo "Xvfb and xclip are needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-clip-bench.XXXXXX")
chmod 700 "$work"
xvfb_pid=
clip_pid=
cleanup() {
  [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to a file.
Xvfb -displayfd 1 -nolisten tcp -screen 0 640x480x24 > "$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
export XDG_RUNTIME_DIR=$work
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# A kilobyte of ordinary text on the clipboard, owned by xclip.
head -c 1024 /dev/zero | tr '\0' 'w' | xclip -selection clipboard -i 2>/dev/null

"$clip" 123456 2>"$work/clip.err" &
clip_pid=$!
sleep 2
kill -0 "$clip_pid" 2>/dev/null || { echo "Clip ended:" >&2; cat "$work/clip.err" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$clip_pid/stat"; }
before=$(cpu)
sleep "$seconds"
after=$(cpu)
rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$clip_pid/status")
hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$clip_pid/status")

awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$seconds" -v rss="$rss_kib" -v hwm="$hwm_kib" 'BEGIN {
  cpu = (a - b) / t
  printf "Clip polling for %d s: CPU %.3f s = %.4f %% of one core (goal < 0.1 %%)\n", s, cpu, 100 * cpu / s
  printf "resident memory: %.1f MB now, %.1f MB at most (goal <= 30 MB)\n", rss / 1024, hwm / 1024
}'
