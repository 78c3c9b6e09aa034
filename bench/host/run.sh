#!/usr/bin/env bash
# Host benchmarks; prints figures, asserts nothing.
#   bench/host/run.sh [build dir] [rounds] [earlier host binary]    (defaults: build, 7)
# Serving and order-log figures first; then, on the current display or a private Xvfb: the
# cold start to the page's load event (median of 5), memory after load, and last the start-up
# of the shipped host beside Chromium in app mode (bench/host/start_compare.mjs). An earlier
# build of the host, when given, runs in the same rounds for a before/after figure.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
ROUNDS=${2:-7}
EARLIER=${3:-}
export GSETTINGS_BACKEND=memory

"$BUILD/bench/host/plovani_bench_host"

xvfb_pid=""
work=$(mktemp -d)
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display itself, so benchmarks and tests side by side never share one.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n 1 "$work/display")"
fi
# A fresh per-user data folder, as on a first start.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"

probe="$BUILD/native/tests/window/plovani_window_probe"
starts=()
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  "$probe" bench 0 2>/dev/null | while read -r line; do
    [ "$line" = LOADED ] && { echo $(( ($(date +%s%N) - t0) / 1000000 )) > "$work/start"; }
  done
  starts+=("$(cat "$work/start")")
done
sorted=$(printf '%s\n' "${starts[@]}" | sort -n | tr '\n' ' ')
echo "cold start to load event: median $(printf '%s\n' "${starts[@]}" | sort -n | sed -n 3p) ms (runs: $sorted)"

# Memory of the shipped program and its WebKit processes, once the page has loaded.
"$BUILD/bin/plovani" 2>/dev/null &
host=$!
sleep 5
pids="$host"
for stat in /proc/[0-9]*/stat; do
  p=${stat#/proc/}; p=${p%/stat}
  ppid=$(awk '{print $4}' "$stat" 2>/dev/null || true)
  [ "$ppid" = "$host" ] && pids="$pids $p"
done
pss=0; rss=0
for p in $pids; do
  read -r kp kr < <(awk '/^Pss:/{p=$2} /^Rss:/{r=$2} END{print p, r}' "/proc/$p/smaps_rollup")
  printf '  %-22s pid %-7s PSS %6d KiB  RSS %6d KiB\n' "$(cat /proc/$p/comm)" "$p" "$kp" "$kr"
  pss=$((pss + kp)); rss=$((rss + kr))
done
kill "$host"; wait "$host" 2>/dev/null || true
echo "memory after load: PSS $((pss / 1024)) MiB, RSS $((rss / 1024)) MiB (goal PSS <= 160 MB)"
echo "machine load before the comparison: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

node bench/host/start_compare.mjs "$BUILD" "$ROUNDS" $EARLIER
