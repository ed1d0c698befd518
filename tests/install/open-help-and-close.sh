#!/usr/bin/env bash
# Starts the calculator on a virtual X display, clicks "?" and expects the
# help viewer to show the calculator's own help topic (not a decoy's), then
# closes the window and expects the program to end with status 0.
# Usage: open-help-and-close.sh ZELCALC X11CLOSE
set -uo pipefail

if [ -z "${ZELCALC_UNDER_XVFB:-}" ]; then
    export ZELCALC_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

app=$1
closer=$2
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$app" &
pid=$!

wait_for_window() {
    local name=$1 found=
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

window=$(wait_for_window 'Calculator For Ulmora') || fail "$app showed no window"
# The help button "?" stands at 488, 288 and is 33 x 25 pixels.
xdotool mousemove --window "$window" 504 300 click 1 || fail "could not click the help button"
wait_for_window 'Calculator For Ulmora Help' >/dev/null ||
    fail "the help viewer did not open the help file beside the real executable"
[ -z "$(xdotool search --onlyvisible --name '^Decoy Help$' 2>/dev/null)" ] ||
    fail "the help viewer opened the file beside the link"

"$closer" "$window" || fail "could not send the close request"
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the close request"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status, not 0"
echo "$app opened its help topic and ended with status 0"
