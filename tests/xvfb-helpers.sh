# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the tests that drive the real calculator on a virtual X display.
# A script sources this file, then calls `rerun_under_xvfb "$@"` first.

# Runs the calling script again on a virtual X display of its own, unless
# it already is.
rerun_under_xvfb() {
    if [ -z "${ZELCALC_UNDER_XVFB:-}" ]; then
        export ZELCALC_UNDER_XVFB=1
        exec "$(dirname "${BASH_SOURCE[0]}")/on-own-xvfb.sh" "$0" "$@"
    fi
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts the program in the background; its process id is kept in $pid.
start_program() {
    "$@" &
    pid=$!
}

# Prints the id of the visible window titled exactly NAME once it appears;
# fails when the program ends first or nothing appears within 30 seconds (a
# loaded machine can take that long to start it).
wait_for_window() {
    local name=$1 found
    for _ in $(seq 300); do
        found=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        kill -0 "$pid" 2>/dev/null || fail "the program ended before \"$name\" appeared"
        sleep 0.1
    done
    fail "no window titled \"$name\" appeared"
}

# Clicks at X, Y of WINDOW's client area.
click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 1 || fail "could not click at $2, $3"
}

# Sends WINDOW the window manager's close request (CLOSER is the x11close
# helper) and expects the program to end within 10 seconds with status 0.
close_and_expect_success() {
    local window=$1 closer=$2 status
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
}
