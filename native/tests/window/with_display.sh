#!/usr/bin/env bash
# Runs the command on the current display, or on a private Xvfb when there is none.
set -euo pipefail
export GSETTINGS_BACKEND=memory
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
for n in $(seq 150 199); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=":$n"
  break
done
[ -n "$xvfb_pid" ] || { echo "with_display.sh: no free display number" >&2; exit 1; }
"$@"
