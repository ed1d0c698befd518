#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real calculator on a virtual X display: starts a continuous run, pauses
# and resumes it, steps to the next event and resumes, opens the group view
# and resumes from it, then closes the window while the run goes on; the
# program must end with status 0.
# What the window shows is read off the X server's pixels. The chart's
# progress marks tell which ticks are drawn and in which colour: they must
# fill the columns of ticks 0 to the current one, advance while the run goes
# and stand while it is held. The pictures of the buttons and of the status
# label tell their captions apart: two pictures of the same kind of control
# are the same exactly when their captions are, starting from the captions
# the window opens with.
# Usage: run-under-xvfb.sh ZELCALC X11CLOSE X11PIXELS
set -uo pipefail
source "$(dirname "$0")/../xvfb-helpers.sh"
rerun_under_xvfb "$@"

app=$1
closer=$2
pixels=$3

start_program "$app"
window=$(wait_for_window 'Calculator For Ulmora') || exit 1

# Button centres in the window's client area, and a point of the chart.
click() {
    local x y
    case $1 in
    run) x=44 y=292 ;;
    step) x=132 y=292 ;;
    pause) x=220 y=292 ;;
    groups) x=308 y=292 ;;
    chart) x=300 y=100 ;;
    esac
    click_at "$window" "$x" "$y"
}
# A click, then one on the chart, which takes the focus, and the pointer
# moved off every control: the buttons then show their captions with no
# focus frame and no hover.
press() {
    click "$1"
    [ "$1" = chart ] || click chart
    xdotool mousemove --window "$window" 600 316 || fail "could not move the pointer"
}

shot() { "$pixels" "$window" "$@" || fail "could not read the window"; }
digest() { shot "$@" | sha1sum | cut -d' ' -f1; }

# The progress marks in the chart's first mark row (the drawing area starts
# at 2, 2; marks at y = 258): "LAST LIVE GROUP", LAST the tick of the
# rightmost mark (-1 for none), LIVE and GROUP the marks in the live and in
# the group-view colour; "broken" unless the marks fill ticks 0 to LAST.
marks() {
    shot 2 260 616 1 | awk '{
        last = -1; live = 0; group = 0
        for (x = 1; x <= NF; ++x) {
            if ($x == "013030") continue
            if ($x == "3c96c8") live++
            else if ($x == "b4b450") group++
            else { print "broken"; exit }
            if (x <= 13) { print "broken"; exit }
            last = x - 14
        }
        if (live + group != last + 1) print "broken"
        else print last, live, group
    }'
}
# Checks the marks, prints the tick of the rightmost. A running chart is
# empty between the clear after tick 599 and the next tick, a moment that a
# loaded machine can stretch: such a reading is taken again. A held chart is
# empty when the hold falls on the first tick of a generation, before it is
# drawn ("held", or a live chart).
expect_marks() {
    local where=$1 kind=$2 m last live group
    m=$(marks)
    for _ in 1 2 3 4 5; do
        [ "$kind" != none ] && [ "$kind" != held ] && [ "$m" = "-1 0 0" ] || break
        sleep 0.1
        m=$(marks)
    done
    [ "$m" != broken ] || fail "$where: the progress marks have gaps or stray colours"
    read -r last live group <<<"$m"
    case $kind in
    none) [ "$last" -eq -1 ] || fail "$where: marks up to tick $last" ;;
    held) [ "$group" -eq 0 ] || fail "$where: marks $m, not live ones" ;;
    live) [ "$last" -ge 0 ] && [ "$group" -eq 0 ] || fail "$where: marks $m, not live ones" ;;
    group) [ "$last" -ge 0 ] && [ "$live" -eq 0 ] || fail "$where: marks $m, not the group view's" ;;
    any) [ "$last" -ge 0 ] || fail "$where: no marks" ;;
    esac
    echo "$last"
}

# The chart advances within a second (a few on a loaded machine), its marks
# of the kind given (live unless said); so does the rest of the window.
expect_moving() {
    local a b wa wb
    a=$(expect_marks "$1" "${2:-live}") || exit 1
    wa=$(digest)
    for _ in $(seq 10); do
        sleep 0.5
        b=$(expect_marks "$1" "${2:-live}") || exit 1
        wb=$(digest)
        [ "$a" != "$b" ] && [ "$wa" != "$wb" ] && return
    done
    [ "$a" != "$b" ] || fail "$1: the chart stands at tick $a"
    fail "$1: the window stands still"
}
# A run held for good: once it has come to a stop (the tick in progress, or
# a stepped run's way to its next event, is over), nothing changes.
expect_standing() {
    local a b wa wb
    sleep 0.7
    for _ in $(seq 20); do
        a=$(marks)
        sleep 0.3
        [ "$a" = "$(marks)" ] && break
    done
    a=$(expect_marks "$1" "$2") || exit 1
    wa=$(digest)
    sleep 1
    b=$(expect_marks "$1" "$2") || exit 1
    wb=$(digest)
    [ "$a" = "$b" ] || fail "$1: the chart went on from tick $a to $b"
    [ "$wa" = "$wb" ] || fail "$1: the window still changes"
}

# Pictures seen so far, by kind and caption.
declare -A seen
expect_caption() {
    local where=$1 kind=$2 text=$3 picture=$4 key
    key="$kind|$text"
    if [ -n "${seen[$key]+set}" ]; then
        [ "${seen[$key]}" = "$picture" ] || fail "$where: a $kind does not show \"$text\""
        return
    fi
    for key in "${!seen[@]}"; do
        [ "${key%%|*}" = "$kind" ] && [ "${seen[$key]}" = "$picture" ] \
            && fail "$where: a $kind shows \"${key#*|}\" where \"$text\" belongs"
    done
    seen["$kind|$text"]=$picture
}
# The captions of cmdRun, cmdStep, cmdPause and cmdNGroups (inside their
# edges, which neighbours overlap) and the status text.
caption_pictures() {
    digest 2 274 85 37
    digest 90 274 85 37
    digest 178 274 85 37
    digest 266 274 85 37
    digest 408 272 113 17
}
expect_captions() {
    local where=$1 a
    # Once the controls have finished repainting: the same pictures twice.
    sleep 0.3
    for _ in $(seq 25); do
        a=$(caption_pictures)
        sleep 0.2
        [ "$a" = "$(caption_pictures)" ] && break
    done
    mapfile -t a < <(caption_pictures)
    expect_caption "$where" button "$2" "${a[0]}"
    expect_caption "$where" button "$3" "${a[1]}"
    expect_caption "$where" button "$4" "${a[2]}"
    expect_caption "$where" button "$5" "${a[3]}"
    expect_caption "$where" status "$6" "${a[4]}"
}

sleep 0.5
press chart
expect_standing "before the first run" none
[ "$(shot 2 2 616 261 | tr ' ' '\n' | sort -u)" = 013030 ] || fail "the chart is not empty"
expect_captions "before the first run" \
    "Start Continuous Run" "Start Stepped Run" "Pause" "Noetic Groups" "paused"

press run
expect_moving "continuous run"
expect_captions "continuous run" \
    "Restart Continuous Run" "Step" "Pause" "Noetic Groups" "running continuously"

press pause
expect_standing "paused" held
expect_captions "paused" \
    "Restart Continuous Run" "Step" "Resume" "Noetic Groups" "paused"
press pause
expect_moving "resumed"
expect_captions "resumed" \
    "Restart Continuous Run" "Step" "Pause" "Noetic Groups" "running continuously"

press step
expect_standing "stepped to the next event" held
expect_captions "stepped to the next event" \
    "Restart Continuous Run" "Next Event" "Resume Continuous Run" "Noetic Groups" \
    "running stepped"
press pause
expect_moving "resumed from stepping"
expect_captions "resumed from stepping" \
    "Restart Continuous Run" "Step" "Pause" "Noetic Groups" "running continuously"

press groups
expect_standing "group view" group
expect_captions "group view" \
    "Restart Continuous Run" "Step" "Resume" "Resume" "paused"
press groups
# The columns repainted by the group view keep their colour until the
# generation ends.
expect_moving "resumed from the group view" any
expect_captions "resumed from the group view" \
    "Restart Continuous Run" "Step" "Pause" "Noetic Groups" "running continuously"

close_and_expect_success "$window" "$closer"
echo "ran, paused, stepped, showed the groups, resumed each time and closed with status 0"
