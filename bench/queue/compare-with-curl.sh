#!/usr/bin/env bash
# Times tarvik-get against curl on loopback, the pages and files served by nginx,
# and prints the ratios of wall and CPU times (tarvik-get / curl; below 1.0
# means tarvik-get is the faster):
#   1. one video page pointing at a 1 GiB file, against `curl -o` on the file itself;
#   2. 200 items (a page and a 100 KiB file each), against one curl process
#      fetching the same 200 pages and 200 files in sequence.
#
#   bench/queue/compare-with-curl.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release. nginx is installed with apt-get when missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
program=$build/bin/tarvik-get
[ -x "$program" ] || { echo "no $program: build first (scripts/build)" >&2; exit 1; }

if ! command -v nginx >/dev/null 2>&1 && [ ! -x /usr/sbin/nginx ]; then
  [ "$(id -u)" -eq 0 ] || { echo "nginx is missing; run as root to install it" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nginx curl >/dev/null
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarvik-bench-queue.XXXXXX")
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# nginx's workers run as another user.
chmod 755 "$work"

mkdir -p "$work/www/www.putfile.com" "$work/www/v" "$work/nginx" "$work/out"

start_nginx() {
  local port=$1
  cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 10000;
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
    curl -sf -o /dev/null -I "http://127.0.0.1:$port/" && return 0
    kill -0 "$nginx_pid" 2>/dev/null || { nginx_pid=; return 1; }
    sleep 0.1
  done
  kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=
  return 1
}

: > "$work/www/index.html"
port=
for candidate in $(shuf -i 20000-60000 -n 10); do
  if start_nginx "$candidate"; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "nginx did not start:" >&2; cat "$work/nginx/error.log" >&2; exit 1; }
base="http://127.0.0.1:$port"

# A video page in the simplest service's form: the first ".flv" and the "http" before it.
page() { printf '<html><body><a href="%s/v/%s">watch</a></body></html>\n' "$base" "$2" > "$work/www/www.putfile.com/$1.html"; }

echo "making a 1 GiB file and 200 files of 100 KiB..."
head -c $((1024 * 1024 * 1024)) /dev/urandom > "$work/www/v/large.flv"
page large large.flv
: > "$work/small-list"
: > "$work/small-curl"
for i in $(seq -w 1 200); do
  head -c $((100 * 1024)) /dev/urandom > "$work/www/v/small$i.flv"
  page "small$i" "small$i.flv"
  echo "$base/www.putfile.com/small$i.html" >> "$work/small-list"
  printf 'url = "%s"\noutput = "%s"\nurl = "%s"\noutput = "%s"\n' \
    "$base/www.putfile.com/small$i.html" "$work/out/page$i.html" \
    "$base/v/small$i.flv" "$work/out/small$i.flv" >> "$work/small-curl"
done

# One timed run: prints "wall cpu" in seconds.
timed() {
  local TIMEFORMAT="%R %U %S"
  sync
  { time "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}

run_large_tarvik() { "$program" --dir "$work/out" "$base/www.putfile.com/large.html"; }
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

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
compare() {
  local name=$1 ours=$2 theirs=$3 goal=$4
  local tarvik=() curls=()
  for i in $(seq "$runs"); do
    tarvik+=("$(timed "$ours")")
    curls+=("$(timed "$theirs")")
    echo "$name, run $i: tarvik-get ${tarvik[-1]}   curl ${curls[-1]}   (wall cpu, s)"
  done
  local tw tc cw cc
  tw=$(printf '%s\n' "${tarvik[@]}" | cut -d' ' -f1 | median)
  tc=$(printf '%s\n' "${tarvik[@]}" | cut -d' ' -f2 | median)
  cw=$(printf '%s\n' "${curls[@]}" | cut -d' ' -f1 | median)
  cc=$(printf '%s\n' "${curls[@]}" | cut -d' ' -f2 | median)
  awk -v n="$name" -v tw="$tw" -v tc="$tc" -v cw="$cw" -v cc="$cc" -v g="$goal" -v r="$runs" 'BEGIN {
    printf "%s, median of %d runs\n", n, r
    printf "  tarvik-get: wall %.3f s, cpu %.3f s\n", tw, tc
    printf "  curl:       wall %.3f s, cpu %.3f s\n", cw, cc
    printf "  ratio tarvik-get/curl: wall %.2f (goal <= %.1f), cpu %.2f\n", tw / cw, g, tc / cc
  }'
}

compare "1 GiB behind a video page" run_large_tarvik run_large_curl 1.0
compare "200 items of a page and 100 KiB" run_small_tarvik run_small_curl 1.5
