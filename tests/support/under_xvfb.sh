#!/usr/bin/env bash
# Runs a test program on a real X server: Xvfb on a display it picks itself, the program on Qt's
# xcb platform. Without a window manager a closed box leaves the window inactive until the user
# clicks into it, which the offscreen platform only imitates; with --window-manager openbox
# manages the display first, and it hands the activation back as a desktop does.
#
# usage: under_xvfb.sh [--window-manager] <program> [arguments...]
set -euo pipefail

window_manager=false
if [ "${1:-}" = "--window-manager" ]; then
    window_manager=true
    shift
fi
[ $# -ge 1 ] || {
    echo "usage: under_xvfb.sh [--window-manager] <program> [arguments...]" >&2
    exit 2
}
command -v Xvfb >/dev/null || { echo "under_xvfb: Xvfb is not installed" >&2; exit 1; }
if $window_manager; then
    for tool in openbox xprop; do
        command -v "$tool" >/dev/null || { echo "under_xvfb: $tool is not installed" >&2; exit 1; }
    done
fi

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    for pid in $wm_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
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

export DISPLAY=":$(head -n1 "$work/display")"
if $window_manager; then
    # An EWMH window manager announces itself on the root window once it manages the screen.
    HOME="$work" openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    deadline=$((SECONDS + 20))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        kill -0 "$wm_pid" 2>/dev/null && [ $SECONDS -lt $deadline ] || {
            echo "under_xvfb: openbox did not start: $(cat "$work/wm.log")" >&2
            exit 1
        }
        sleep 0.1
    done
fi

status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
