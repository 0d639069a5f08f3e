#!/usr/bin/env bash
# Runs a test program on a real X server with no window manager: Xvfb on a display it picks
# itself, the program on Qt's xcb platform. There a closed box leaves the window inactive until
# the user clicks into it, which the offscreen platform only imitates.
#
# usage: under_xvfb.sh <program> [arguments...]
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: under_xvfb.sh <program> [arguments...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "under_xvfb: Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb reports the display it took on the given descriptor once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
deadline=$((SECONDS + 20))
until [ -s "$work/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null && [ $SECONDS -lt $deadline ] || {
        echo "under_xvfb: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
        exit 1
    }
    sleep 0.1
done

status=0
DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
