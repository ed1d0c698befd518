#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# zelcalc-sim's manual page documents every option that --help lists, and
# renders without a warning.
# Usage: manual-page.sh ZELCALC-SIM MANUAL-PAGE
set -uo pipefail
sim=$1
manual=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

options=$("$sim" --help | grep -oE '^  --[a-z-]+' | sort -u) || fail "--help failed"
[ -n "$options" ] || fail "--help lists no options"
for option in $options; do
    grep -q -- "^\.B[IR]* *${option//-/\\\\-}" "$manual" || fail "the manual page lacks $option"
done
warnings=$(groff -man -ww -z -Tutf8 "$manual" 2>&1)
[ -z "$warnings" ] || fail "the manual page: $warnings"
echo "the manual page has all $(echo "$options" | wc -l) options of --help"
