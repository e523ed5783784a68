#!/usr/bin/env bash
# Runs a command with DISPLAY pointing at a private Xvfb server, started here and
# stopped afterwards. Tests that need no display ignore it. Xvfb picks a free
# display number itself (-displayfd), so runs side by side never share one;
# -noreset keeps it from resetting (and refusing connections meanwhile) each
# time its last client goes.
set -euo pipefail
if ! command -v Xvfb >/dev/null; then exec "$@"; fi
fifo=$(mktemp -u /tmp/with-display.XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -f "$fifo"' EXIT
display=""
read -r -t 10 display <"$fifo" || true
rm -f "$fifo"
if [ -z "$display" ]; then
  echo "with-display: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
