#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real calculator started at a far generation of a seed's run, on a
# virtual X display: a stepped start holds after the first event of that
# generation, and at that hold and the next few the chart is zelcalc-sim's
# chart of the same generator seed and generation, column for column up to
# the held tick, with nothing drawn beyond it. Closing the window ends the
# program with status 0.
# Usage: replay-under-xvfb.sh ZELCALC ZELCALC-SIM X11CLOSE X11PIXELS
set -uo pipefail
source "$(dirname "$0")/../xvfb-helpers.sh"
rerun_under_xvfb "$@"

app=$1
sim=$2
closer=$3
pixels=$4
seed=2024
generation=5000
work=$(mktemp -d)
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

"$sim" --chart "$work/expected.png" --generator-seed "$seed" --generations "$generation" \
    --generation "$generation" >/dev/null 2>&1 || fail "zelcalc-sim drew no chart"
python3 "$(dirname "$0")/png-pixels.py" "$work/expected.png" >"$work/expected" \
    || fail "could not read zelcalc-sim's chart"

start_program "$app" --seed "$seed" --generation "$generation"
window=$(wait_for_window 'Calculator For Ulmora') || exit 1
click_at "$window" 132 292 # Start Stepped Run
xdotool mousemove --window "$window" 600 316 || fail "could not move the pointer"

# The chart's drawing area, and the tick of its rightmost progress mark (row
# 258 of the drawing area), -1 for none.
chart() { "$pixels" "$window" 2 2 616 261 >"$1" || fail "could not read the window"; }
last_mark() {
    awk 'NR == 259 {
        last = -1
        for (x = 14; x <= NF; ++x) if ($x != "013030") last = x - 14
        print last
    }' "$1"
}
# Waits until the run holds beyond tick $1: the chart shows a later tick and
# stands still for a second. Prints the held tick.
hold_beyond() {
    local held
    chart "$work/before"
    for _ in $(seq 40); do
        sleep 0.5
        chart "$work/shown"
        if cmp -s "$work/shown" "$work/before"; then
            held=$(last_mark "$work/shown")
            [ "$held" -gt "$1" ] && { echo "$held"; return 0; }
        fi
        cp "$work/shown" "$work/before"
    done
    fail "the stepped run does not hold beyond tick $1"
}
# Columns 0 to 13 + held are drawn by then, as zelcalc-sim draws them;
# those after it are background.
expect_chart_up_to() {
    local held=$1
    cut -d' ' -f"1-$((14 + held))" "$work/shown" >"$work/shown-left"
    cut -d' ' -f"1-$((14 + held))" "$work/expected" >"$work/expected-left"
    cmp -s "$work/shown-left" "$work/expected-left" \
        || fail "the chart up to tick $held differs from zelcalc-sim's of generation $generation"
    [ "$(cut -d' ' -f"$((15 + held))-" "$work/shown" | tr ' ' '\n' | sort -u)" = 013030 ] \
        || fail "the chart shows something beyond tick $held"
}

# The first hold, after the generation's first event, then four more events.
held=$(hold_beyond -1) || exit 1
expect_chart_up_to "$held"
for _ in 1 2 3 4; do
    click_at "$window" 132 292 # Next Event
    xdotool mousemove --window "$window" 600 316 || fail "could not move the pointer"
    held=$(hold_beyond "$held") || exit 1
    expect_chart_up_to "$held"
done

close_and_expect_success "$window" "$closer"
echo "generation $generation up to tick $held as zelcalc-sim draws it; closed with status 0"
