#!/usr/bin/env bash
# Times tarvik-get on an HLS stream against the two usual ways of fetching one:
# ffmpeg itself (`ffmpeg -i URL -c copy`, one connection, piece after piece)
# and yt-dlp (8 fragments at once), side by side in one run, in turn. The
# stream (MINUTES long, 10 by default, of PIECE_S-second pieces, 4 by default,
# about 1.7 Mbit/s) is made by ffmpeg and served by nginx on loopback behind
# tarvik-bench-delay-proxy, DELAY_MS (25) each way. Prints the medians of wall
# time, CPU time and peak resident memory of each, and the ratios against the
# goals: wall <= 0.40 x ffmpeg's and <= 1.0 x yt-dlp's, CPU <= ffmpeg's, peak
# memory <= 60 MB. With CHECK_GOAL=1 (the default) a goal missed fails the run.
#
#   bench/streams/compare-with-peers.sh [BUILD_DIR] [RUNS]
#
# ffmpeg, yt-dlp and GNU time come from Debian's packages (scripts/install-deps);
# yt-dlp is a peer for this benchmark only, never something Tarvik uses.
#
# Measured here (10 minutes, 150 pieces, 129.5 MiB, median of 5): tarvik-get 1.68 s,
# 0.35 s CPU, 53.4 MiB; ffmpeg 8.35 s, 0.37 s, 62.4 MiB; yt-dlp 2023.03.04 -N 8
# 3.55 s, 1.53 s, 60.7 MiB: 0.20 x ffmpeg's time, 0.47 x yt-dlp's, 0.95 x ffmpeg's CPU.
# Of tarvik-get's peak, about 36 MiB is the program before it fetches anything.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
minutes=${MINUTES:-10}
piece_s=${PIECE_S:-4}
delay_ms=${DELAY_MS:-25}
check_goal=${CHECK_GOAL:-1}
program=$build/bin/tarvik-get
for tool in ffmpeg ffprobe yt-dlp /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing: run scripts/install-deps" >&2; exit 1; }
done
source "$root/bench/lib.sh"
source "$root/bench/latency/delay-proxy.sh"

seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')
echo "making a stream of $seconds s in pieces of $piece_s s behind a ${delay_ms} ms delay each way..."
# A minute of picture and tone, encoded once, then repeated without encoding to the length.
source_s=$(( seconds < 60 ? seconds : 60 ))
ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=$source_s" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$source_s" \
  -c:v libx264 -preset ultrafast -b:v 1600k -g $((25 * piece_s)) -keyint_min $((25 * piece_s)) -sc_threshold 0 \
  -c:a aac -b:a 128k "$work/source.mp4"
mkdir -p "$work/www/s"
ffmpeg -v error -y -stream_loop -1 -i "$work/source.mp4" -t "$seconds" -c copy -f hls -hls_time "$piece_s" \
  -hls_playlist_type vod -hls_segment_filename "$work/www/s/piece%05d.ts" "$work/www/s/index.m3u8"
chmod -R a+rX "$work/www"
stream_bytes=$(cat "$work"/www/s/*.ts | wc -c)
stream_mib=$(awk -v b="$stream_bytes" 'BEGIN { printf "%.1f", b / 1048576 }')
echo "$(ls "$work"/www/s/*.ts | wc -l) pieces, $stream_mib MiB"
url="$far/s/index.m3u8"

mkdir -p "$work/out/tarvik" "$work/out/ffmpeg" "$work/out/yt-dlp"
# Each peer's command, and what goes before it untimed: nothing of an earlier run is left to reuse.
tarvik_cmd=("$program" --any-site --connections 8 --dir "$work/out/tarvik" "$url")
ffmpeg_cmd=(ffmpeg -v error -y -i "$url" -c copy "$work/out/ffmpeg/index.mp4")
ytdlp_cmd=(yt-dlp -q --no-progress --no-part --no-cache-dir -N 8 -P "$work/out/yt-dlp" -o "index.%(ext)s" "$url")
prepare() { rm -rf "$work/out/$1"; mkdir -p "$work/out/$1"; }

# Each file holds video and audio of the stream's length.
check() {
  local file=$1 duration streams
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
  streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$file" | sort | tr '\n' ' ')
  awk -v d="$duration" -v s="$seconds" 'BEGIN { exit !(d > s - 0.5 && d < s + 0.5) }' \
    || { echo "$file: $duration s, not $seconds" >&2; exit 1; }
  [ "$streams" = "audio video " ] || { echo "$file: streams $streams" >&2; exit 1; }
}

# One timed run of a peer: "wall cpu peak-MiB".
measure() {
  local peer=$1 name="$1_cmd[@]"
  prepare "${peer/ytdlp/yt-dlp}"
  sync
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${!name}" > /dev/null 2> "$work/errors" \
    || { echo "$peer failed:" >&2; cat "$work/errors" >&2; exit 1; }
  awk '{ printf "%s %.2f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$work/time"
}

declare -A results
for i in $(seq "$runs"); do
  for peer in tarvik ffmpeg ytdlp; do
    line=$(measure "$peer")
    results[$peer]+="$line"$'\n'
    echo "run $i: $peer $line   (wall s, cpu s, peak MiB)"
  done
done
check "$work/out/tarvik/index.mp4"
check "$work/out/ffmpeg/index.mp4"
check "$(ls "$work"/out/yt-dlp/index.*)"

med() { printf '%s' "${results[$1]}" | awk -v c="$2" 'NF { print $c }' | median; }
tw=$(med tarvik 1); tc=$(med tarvik 2); tm=$(med tarvik 3)
fw=$(med ffmpeg 1); fc=$(med ffmpeg 2); fm=$(med ffmpeg 3)
yw=$(med ytdlp 1); yc=$(med ytdlp 2); ym=$(med ytdlp 3)
awk -v tw="$tw" -v tc="$tc" -v tm="$tm" -v fw="$fw" -v fc="$fc" -v fm="$fm" -v yw="$yw" -v yc="$yc" -v ym="$ym" \
    -v runs="$runs" -v mib="$stream_mib" -v s="$seconds" -v check="$check_goal" 'BEGIN {
  printf "a stream of %d s, %s MiB, median of %d runs\n", s, mib, runs
  printf "  tarvik-get: wall %7.2f s, cpu %6.2f s, peak %6.1f MiB\n", tw, tc, tm
  printf "  ffmpeg:     wall %7.2f s, cpu %6.2f s, peak %6.1f MiB\n", fw, fc, fm
  printf "  yt-dlp -N8: wall %7.2f s, cpu %6.2f s, peak %6.1f MiB\n", yw, yc, ym
  printf "  tarvik/ffmpeg wall %.2f (goal <= 0.40), cpu %.2f (goal <= 1.0)\n", tw / fw, tc / fc
  printf "  tarvik/yt-dlp wall %.2f (goal <= 1.0)\n", tw / yw
  printf "  tarvik peak memory %.1f MiB (goal <= 60 MB = %.1f MiB)\n", tm, 60e6 / 1048576
  missed = (tw / fw > 0.40) || (tw / yw > 1.0) || (tc > fc) || (tm * 1048576 > 60e6)
  if (missed) print "  a goal was missed"
  exit check && missed
}'
