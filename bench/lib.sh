# Shared by the scripts that time Tarvik against curl: nginx on loopback over a
# work folder, timing, medians and the report. Source it after setting
#   build     the build folder, and
#   program   the program to time (checked to exist), and optionally
#   untimed   a command to run before each timed run, outside the time.
# nginx_server_extra, when set, is written into nginx's server block (a limit_rate, a location).
# It leaves: $work (with www/ served, out/ for copies), $base (the server's
# address) and the functions `timed`, `compare` and `video_page`.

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
# nginx's workers drop their rights: they must be able to read the files.
chmod 755 "$work"
mkdir -p "$work/www" "$work/out" "$work/nginx"
: > "$work/www/index.html"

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
    ${nginx_server_extra:-}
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

port=
for candidate in $(shuf -i 20000-60000 -n 10); do
  if start_nginx "$candidate"; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "nginx did not start:" >&2; cat "$work/nginx/error.log" >&2; exit 1; }
base="http://127.0.0.1:$port"

# One timed run of a command: prints "wall cpu" in seconds. The command named
# by $untimed (if any) runs first, outside the time. A command that fails fails
# the run: its time would mean nothing.
timed() {
  local TIMEFORMAT="%R %U %S" times
  [ -z "${untimed:-}" ] || "$untimed"
  sync
  times=$({ time "$@" > /dev/null 2>&1; } 2>&1) || { echo "$* failed" >&2; return 1; }
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<< "$times"
}

# video_page NAME VIDEO [SERVER]: a video page in the simplest service's form (the first
# ".flv" and the "http" before it), www/www.putfile.com/NAME.html, that links to
# SERVER/VIDEO (SERVER: $base unless given); prints the page's address on SERVER.
video_page() {
  local server=${3:-$base}
  mkdir -p "$work/www/www.putfile.com"
  printf '<html><body><a href="%s/%s">watch</a></body></html>\n' "$server" "$2" \
    > "$work/www/www.putfile.com/$1.html"
  echo "$server/www.putfile.com/$1.html"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare NAME OURS THEIRS GOAL [MIB]: RUNS alternating timed runs of the two
# commands, then the medians and the ratios ours/theirs (below 1.0: ours is the
# faster). With MIB, the throughputs too. Labels: $ours_label, and $theirs_label ("curl"
# unless set).
compare() {
  local name=$1 ours=$2 theirs=$3 goal=$4 mib=${5:-0}
  local label=${ours_label:-tarvik} other=${theirs_label:-curl}
  local mine=() curls=()
  for i in $(seq "$runs"); do
    mine+=("$(timed "$ours")")
    curls+=("$(timed "$theirs")")
    echo "$name, run $i: $label ${mine[-1]}   $other ${curls[-1]}   (wall cpu, s)"
  done
  local tw tc cw cc
  tw=$(printf '%s\n' "${mine[@]}" | cut -d' ' -f1 | median)
  tc=$(printf '%s\n' "${mine[@]}" | cut -d' ' -f2 | median)
  cw=$(printf '%s\n' "${curls[@]}" | cut -d' ' -f1 | median)
  cc=$(printf '%s\n' "${curls[@]}" | cut -d' ' -f2 | median)
  awk -v n="$name" -v l="$label" -v o="$other" -v tw="$tw" -v tc="$tc" -v cw="$cw" -v cc="$cc" -v g="$goal" \
      -v r="$runs" -v mib="$mib" 'BEGIN {
    printf "%s, median of %d runs\n", n, r
    printf "  %-11s wall %.3f s, cpu %.3f s", l ":", tw, tc; if (mib > 0) printf " (%.0f MiB/s)", mib / tw; printf "\n"
    printf "  %-11s wall %.3f s, cpu %.3f s", o ":", cw, cc; if (mib > 0) printf " (%.0f MiB/s)", mib / cw; printf "\n"
    printf "  ratio %s/%s: wall %.2f (goal <= %.1f), cpu %.2f\n", l, o, tw / cw, g, tc / cc
  }'
}
