# Shared by the benchmarks behind a distant server: source it after bench/lib.sh, with
# $build, $port (nginx's) and $delay_ms set. It starts tarvik-bench-delay-proxy in front of
# nginx and leaves $far, the address that reaches nginx through it; the proxy ends with the
# script.

proxy=$build/bin/tarvik-bench-delay-proxy
[ -x "$proxy" ] || { echo "no $proxy: build first (scripts/build)" >&2; exit 1; }

proxy_pid=
stop_proxy() {
  if [ -n "$proxy_pid" ]; then
    kill "$proxy_pid" 2>/dev/null || true
    wait "$proxy_pid" 2>/dev/null || true
  fi
  cleanup
}
trap stop_proxy EXIT

coproc PROXY { exec "$proxy" "$port" "$delay_ms"; }
proxy_pid=$PROXY_PID
read -r -t 10 proxy_port <&"${PROXY[0]}" || { echo "the delay proxy did not start" >&2; exit 1; }
far="http://127.0.0.1:$proxy_port"
