#!/usr/bin/env bash
# Starts the real calculator on a virtual X display, checks that its window
# appears with its title, size and place, then closes it as a window
# manager's close button does and expects the program to end with status 0.
# Usage: window-under-xvfb.sh ZELCALC X11CLOSE
set -uo pipefail

if [ -z "${ZELCALC_UNDER_XVFB:-}" ]; then
    export ZELCALC_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

app=$1
closer=$2
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

fail() {
    echo "FAIL: $*" >&2
    kill "$pid" 2>/dev/null
    exit 1
}

[ -f "$(dirname "$app")/Zelcalc.HLP" ] || { echo "FAIL: no Zelcalc.HLP beside $app" >&2; exit 1; }

"$app" &
pid=$!

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Calculator For Ulmora$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled \"Calculator For Ulmora\" appeared"

[ "$(xdotool getwindowname "$window")" = "Calculator For Ulmora" ] || fail "wrong title"
info=$(xwininfo -id "$window")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
[ "$(field Width)" = 619 ] || fail "width $(field Width), not 619"
[ "$(field Height)" = 365 ] || fail "height $(field Height), not 365"
[ "$(field 'Absolute upper-left X')" = 92 ] || fail "left $(field 'Absolute upper-left X'), not 92"
[ "$(field 'Absolute upper-left Y')" = 124 ] || fail "top $(field 'Absolute upper-left Y'), not 124"
[ "$(field 'Map State')" = IsViewable ] || fail "window not shown"

"$closer" "$window" || fail "could not send the close request"

for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the close request"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status, not 0" >&2; exit 1; }
echo "window appeared at 92,124 with 619x365 and closed with status 0"
