#!/usr/bin/env bash
# The real calculator on a virtual X display: starts a continuous run, pauses
# and resumes it, opens the group view and resumes from it, then closes the
# window while the run goes on; the program must end with status 0.
# Whether the run moves or stands is read off screenshots of the window.
# Usage: run-under-xvfb.sh ZELCALC X11CLOSE X11HASH
set -uo pipefail
source "$(dirname "$0")/../xvfb-helpers.sh"
rerun_under_xvfb "$@"

app=$1
closer=$2
hasher=$3

start_program "$app"
window=$(wait_for_window 'Calculator For Ulmora') || exit 1

# Button centres in the window's client area.
click() {
    local x y
    case $1 in
    run) x=44 y=292 ;;
    pause) x=220 y=292 ;;
    groups) x=308 y=292 ;;
    esac
    click_at "$window" "$x" "$y"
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

close_and_expect_success "$window" "$closer"
echo "ran, paused, resumed, showed the groups, resumed and closed with status 0"
