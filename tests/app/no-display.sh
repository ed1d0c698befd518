#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Without a display the calculator says so plainly, names the way out and
# ends with a failure status; also when the display it is given cannot be
# reached. Usage: no-display.sh ZELCALC
set -uo pipefail
app=$1

check() {
    local what=$1
    shift
    local output status
    output=$("$@" 2>&1)
    status=$?
    [ "$status" -ne 0 ] || { echo "FAIL ($what): status 0" >&2; exit 1; }
    grep -q "no display" <<<"$output" || { echo "FAIL ($what): $output" >&2; exit 1; }
    grep -q "xvfb-run -a zelcalc" <<<"$output" || { echo "FAIL ($what): $output" >&2; exit 1; }
}

check "no display named" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app"
check "display unreachable" env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4095 "$app"
echo "both cases explained"
