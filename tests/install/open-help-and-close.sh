#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the calculator on a virtual X display, clicks "?" and expects the
# help viewer to show the calculator's own help topic (not a decoy's), then
# closes the window and expects the program to end with status 0.
# Usage: open-help-and-close.sh ZELCALC X11CLOSE
set -uo pipefail
source "$(dirname "$0")/../xvfb-helpers.sh"
rerun_under_xvfb "$@"

app=$1
closer=$2

start_program "$app"
window=$(wait_for_window 'Calculator For Ulmora') || exit 1
# The help button "?" stands at 488, 288 and is 33 x 25 pixels.
click_at "$window" 504 300
wait_for_window 'Calculator For Ulmora Help' >/dev/null || exit 1
[ -z "$(xdotool search --onlyvisible --name '^Decoy Help$' 2>/dev/null)" ] ||
    fail "the help viewer opened the file beside the link"
close_and_expect_success "$window" "$closer"
echo "$app opened its help topic and ended with status 0"
