#!/usr/bin/env bash
# Times the window's start to its first frame and its idle memory with 100
# items, on a real X display (a fresh Xvfb), five times; goals: 300 ms, 80 MB.
#   bench/shell/startup.sh [build folder] [RUNS]
set -euo pipefail
build=${1:-build/release}
program="$build/bin/tarvik-bench-startup"
[ -x "$program" ] || { echo "no $program: build first (scripts/build)" >&2; exit 1; }
runs=${2:-5}
for _ in $(seq "$runs"); do
  xvfb-run -a -s '-screen 0 1280x1024x24' env QT_QPA_PLATFORM=xcb "$program"
done
