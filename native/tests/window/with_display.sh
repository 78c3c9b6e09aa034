#!/usr/bin/env bash
# Runs the command on a display of its own: window tests move the pointer, drop files and wait
# for focus, so two of them on one display (ctest -j) disturb each other.
set -euo pipefail
export GSETTINGS_BACKEND=memory
xvfb_pid=""
chosen=$(mktemp)
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; rm -f "$chosen"' EXIT
# Xvfb picks a free display itself, so tests started side by side never share one.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$chosen" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$chosen" ] && break; sleep 0.05; done
n=$(head -n 1 "$chosen")
[ -n "$n" ] || { echo "with_display.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$n"
"$@"
