#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real calculator on a virtual X display, checks that its window
# appears with its title, size and place, then closes it as a window
# manager's close button does and expects the program to end with status 0.
# Usage: window-under-xvfb.sh ZELCALC X11CLOSE
set -uo pipefail
source "$(dirname "$0")/../xvfb-helpers.sh"
rerun_under_xvfb "$@"

app=$1
closer=$2

[ -f "$(dirname "$app")/Zelcalc.HLP" ] || { echo "FAIL: no Zelcalc.HLP beside $app" >&2; exit 1; }

start_program "$app"
window=$(wait_for_window 'Calculator For Ulmora') || exit 1

[ "$(xdotool getwindowname "$window")" = "Calculator For Ulmora" ] || fail "wrong title"
info=$(xwininfo -id "$window")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
[ "$(field Width)" = 619 ] || fail "width $(field Width), not 619"
[ "$(field Height)" = 365 ] || fail "height $(field Height), not 365"
[ "$(field 'Absolute upper-left X')" = 92 ] || fail "left $(field 'Absolute upper-left X'), not 92"
[ "$(field 'Absolute upper-left Y')" = 124 ] || fail "top $(field 'Absolute upper-left Y'), not 124"
[ "$(field 'Map State')" = IsViewable ] || fail "window not shown"

close_and_expect_success "$window" "$closer"
echo "window appeared at 92,124 with 619x365 and closed with status 0"
