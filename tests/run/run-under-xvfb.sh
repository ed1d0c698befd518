#!/usr/bin/env bash
# The real calculator on a virtual X display: starts a continuous run, pauses
# and resumes it, opens the group view and resumes from it, then closes the
# window while the run goes on; the program must end with status 0.
# Whether the run moves or stands is read off screenshots of the window.
# Usage: run-under-xvfb.sh ZELCALC X11CLOSE X11HASH
set -uo pipefail

if [ -z "${ZELCALC_RUN_UNDER_XVFB:-}" ]; then
    export ZELCALC_RUN_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

app=$1
closer=$2
hasher=$3
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
pid=

fail() {
    echo "FAIL: $*" >&2
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    exit 1
}

"$app" &
pid=$!

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Calculator For Ulmora$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"

# Button centres in the window's client area.
click() {
    local x y
    case $1 in
    run) x=44 y=292 ;;
    pause) x=220 y=292 ;;
    groups) x=308 y=292 ;;
    esac
    xdotool mousemove --window "$window" "$x" "$y" click 1 || fail "could not click $1"
}
shot() { "$hasher" "$window" || fail "could not read the window"; }
# The picture changes over a second: the chart and the counter move.
expect_moving() {
    local a b
    a=$(shot)
    sleep 1
    b=$(shot)
    [ "$a" != "$b" ] || fail "$1: the run stands still"
}
# A run held for good: once the tick in progress is over, nothing changes.
expect_standing() {
    local a b
    sleep 0.7
    a=$(shot)
    sleep 1
    b=$(shot)
    [ "$a" = "$b" ] || fail "$1: the run still moves"
}

sleep 0.5
expect_standing "before the first run"
click run
expect_moving "continuous run"
click pause
expect_standing "paused"
click pause
expect_moving "resumed"
click groups
expect_standing "group view"
click groups
expect_moving "resumed from the group view"

"$closer" "$window" || fail "could not send the close request"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the close request"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status, not 0"
echo "ran, paused, resumed, showed the groups, resumed and closed with status 0"
