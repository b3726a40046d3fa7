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
[ -x "$program" ] || { echo "no $program: build first (scripts/build)" >&2; exit 1; }

if ! command -v nginx >/dev/null 2>&1 && [ ! -x /usr/sbin/nginx ]; then
  [ "$(id -u)" -eq 0 ] || { echo "nginx is missing; run as root to install it" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nginx curl >/dev/null
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarvik-bench.XXXXXX")
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# nginx's worker drops its rights: it must be able to read the file.
chmod 755 "$work"
mkdir -p "$work/www" "$work/out" "$work/nginx"
echo "making a $size_mib MiB file..."
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/www/video.bin"
chmod 644 "$work/www/video.bin"

start_nginx() {
  local port=$1
  cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
CONF
  "$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 50); do
    curl -sf -o /dev/null -I "http://127.0.0.1:$port/video.bin" && return 0
    kill -0 "$nginx_pid" 2>/dev/null || { nginx_pid=; return 1; }
    sleep 0.1
  done
  kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=
  return 1
}

port=
for candidate in $(shuf -i 20000-60000 -n 10); do
  if start_nginx "$candidate"; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "nginx did not start:" >&2; cat "$work/nginx/error.log" >&2; exit 1; }
url="http://127.0.0.1:$port/video.bin"

# One timed run: prints "wall cpu" in seconds.
timed() {
  local TIMEFORMAT="%R %U %S"
  rm -f "$work/out/file"
  sync
  { time "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}

tarvik=(); curls=()
# A first pass of each warms the page cache and checks the copies.
"$program" "$url" "$work/out/file"
cmp -s "$work/www/video.bin" "$work/out/file" || { echo "tarvik's copy differs" >&2; exit 1; }
curl -s -o "$work/out/file" "$url"
cmp -s "$work/www/video.bin" "$work/out/file" || { echo "curl's copy differs" >&2; exit 1; }

for i in $(seq "$runs"); do
  tarvik+=("$(timed "$program" "$url" "$work/out/file")")
  curls+=("$(timed curl -s -o "$work/out/file" "$url")")
  echo "run $i: tarvik ${tarvik[-1]}   curl ${curls[-1]}   (wall cpu, s)"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
tw=$(printf '%s\n' "${tarvik[@]}" | cut -d' ' -f1 | median)
tc=$(printf '%s\n' "${tarvik[@]}" | cut -d' ' -f2 | median)
cw=$(printf '%s\n' "${curls[@]}" | cut -d' ' -f1 | median)
cc=$(printf '%s\n' "${curls[@]}" | cut -d' ' -f2 | median)
awk -v mib="$size_mib" -v tw="$tw" -v tc="$tc" -v cw="$cw" -v cc="$cc" 'BEGIN {
  printf "median of %d runs, %d MiB over loopback from nginx into a file\n", '"$runs"', mib
  printf "  tarvik: wall %.3f s (%.0f MiB/s), cpu %.3f s\n", tw, mib / tw, tc
  printf "  curl:   wall %.3f s (%.0f MiB/s), cpu %.3f s\n", cw, mib / cw, cc
  printf "  ratio tarvik/curl: wall %.2f, cpu %.2f\n", tw / cw, tc / cc
}'
