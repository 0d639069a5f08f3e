#!/usr/bin/env bash
# Starts the real program under Xvfb as a user would, closes it with its "Выход" button and
# checks the settings file it leaves beside itself. Runs twice: once with no settings file (the
# file is created with the six keys in order) and once with stored values (they are read back
# and written again, "TimeOut" as 0). First it starts the program with no display at all and
# with a display that cannot be opened: one line on standard error says so, and the program
# ends with exit code 0, leaving nothing behind.
#
# usage: run_smoke.sh <path-to-tune>
set -euo pipefail

program=${1:?usage: run_smoke.sh <path-to-tune>}
[ -x "$program" ] || { echo "smoke: $program is not an executable" >&2; exit 1; }
for tool in Xvfb xdotool xdpyinfo timeout; do
    command -v "$tool" >/dev/null || { echo "smoke: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
tune_pid=
cleanup() {
    [ -n "$tune_pid" ] && kill "$tune_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$tune_pid" ] && wait "$tune_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "smoke: $*" >&2
    if [ -s "$work/tune.log" ]; then
        echo "--- program output ---" >&2
        cat "$work/tune.log" >&2
    fi
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Starts the program where no window can be shown ($1 describes the case, the rest is the
# environment it runs with) and checks that it says so in one line, naming `expected`.
run_without_display() {
    local case=$1 expected=$2
    shift 2
    local here="$work/nodisplay"
    rm -rf "$here"
    mkdir -p "$here/bin"
    cp "$program" "$here/bin/tune"
    local status=0
    (cd "$here" && env "$@" timeout 20 ./bin/tune >"$work/stdout" 2>"$work/stderr") || status=$?
    [ "$status" -eq 0 ] || fail "$case: the program ended with exit code $status: $(cat "$work/stderr")"
    [ ! -s "$work/stdout" ] || fail "$case: the program wrote to standard output: $(cat "$work/stdout")"
    local lines
    lines=$(wc -l <"$work/stderr")
    [ "$lines" -eq 1 ] || fail "$case: $lines lines on standard error, not one:
$(cat "$work/stderr")"
    grep -qF -- "$expected" "$work/stderr" && grep -qF "xvfb-run" "$work/stderr" &&
        grep -qF "package xvfb" "$work/stderr" ||
        fail "$case: the line does not name $expected, xvfb-run and its package: $(cat "$work/stderr")"
    local left
    left=$(cd "$here" && find . -mindepth 1 ! -path ./bin ! -path ./bin/tune)
    [ -z "$left" ] || fail "$case: the program left files behind (a core?): $left"
}

run_without_display "no display" "DISPLAY" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
# A display number no server answers on.
unused=
for number in $(seq 99 -1 50); do
    if ! xdpyinfo -display ":$number" >/dev/null 2>&1; then
        unused=":$number"
        break
    fi
done
[ -n "$unused" ] || fail "no display number is free"
run_without_display "display $unused" "$unused" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    DISPLAY="$unused"

# Xvfb picks a free display itself and reports its number on the given descriptor.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

mkdir "$work/bin"
cp "$program" "$work/bin/tune"
ini="$work/bin/tune.ini"

# One run: start, wait for the window, check where it opened, press "Выход", wait for the exit.
run_once() {
    local title window geometry
    QT_QPA_PLATFORM=xcb "$work/bin/tune" >"$work/tune.log" 2>&1 &
    tune_pid=$!

    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Тарвикон$' | head -n1) ||
        fail "no window titled \"Тарвикон\" appeared"
    [ -n "$window" ] || fail "no window titled \"Тарвикон\" appeared"
    title=$(xdotool getwindowname "$window")
    [ "$title" = "Тарвикон" ] || fail "the window is titled \"$title\""
    geometry=$(xdotool getwindowgeometry "$window")
    grep -q 'Position: 190,158' <<<"$geometry" || fail "the window opened elsewhere: $geometry"

    # "Выход" is the last tool-bar button of the standard build, at left 444, 74 x 46, on the
    # tool bar right under the menu bar.
    xdotool mousemove --window "$window" 481 50 click 1

    wait_for 20 bash -c "! kill -0 $tune_pid 2>/dev/null" ||
        fail "the program did not end after \"Выход\""
    local status=0
    wait "$tune_pid" || status=$?
    tune_pid=
    [ "$status" -eq 0 ] || fail "the program ended with exit code $status"
}

# The settings file without blank lines and carriage returns.
settings() { tr -d '\r' <"$ini" | sed '/^[[:space:]]*$/d'; }

expect_settings() {
    local expected=$1
    [ -f "$ini" ] || fail "no settings file was written beside the program"
    local actual
    actual=$(settings)
    if [ "$actual" != "$expected" ]; then
        fail "the settings file is not as expected:
--- expected ---
$expected
--- written ---
$actual"
    fi
    local others
    others=$(cd "$work/bin" && ls -A | grep -vx -e tune -e tune.ini || true)
    [ -z "$others" ] || fail "the program left other files beside itself: $others"
}

# 1. No settings file: the defaults are written, in order.
run_once
expect_settings "[COMP]
PortNumber=1
SpeedNumber=3
Parity=0
StopBits=0
TimeOut=0
[DEVS]
DeviceNumber=1"

# 2. Stored values are read back; the time-out is never read, and 65537 is device 1.
sed -i -e 's/^PortNumber=.*/PortNumber=4/' -e 's/^SpeedNumber=.*/SpeedNumber=7/' \
    -e 's/^Parity=.*/Parity=2/' -e 's/^StopBits=.*/StopBits=2/' -e 's/^TimeOut=.*/TimeOut=77/' \
    -e 's/^DeviceNumber=.*/DeviceNumber=65537/' "$ini"
run_once
expect_settings "[COMP]
PortNumber=4
SpeedNumber=7
Parity=2
StopBits=2
TimeOut=0
[DEVS]
DeviceNumber=1"

echo "smoke: without a display tune said so in one line; under Xvfb it started, closed with \"Выход\" and wrote its settings"
