#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# zelcalc-sim's manual page documents every option that --help and
# merge --help list, in an entry of its own and in the synopsis, and renders
# without a warning.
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
merge_options=$("$sim" merge --help | grep -oE '^  --[a-z-]+' | sort -u) || fail "merge --help failed"
[ -n "$merge_options" ] || fail "merge --help lists no options"
# The options the synopsis names, its escaped dashes read as dashes.
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' "$manual" | sed 's/\\-/-/g')
grep -q '^\.B merge$' <<<"$synopsis" || fail "the synopsis lacks merge"
in_synopsis=$(grep -oE -- '--[a-z-]+' <<<"$synopsis" | sort -u)
for option in $options $merge_options; do
    grep -q -- "^\.B[IR]* *${option//-/\\\\-}" "$manual" || fail "the manual page lacks $option"
    grep -qx -- "$option" <<<"$in_synopsis" || fail "the synopsis lacks $option"
done
warnings=$(groff -man -ww -z -Tutf8 "$manual" 2>&1)
[ -z "$warnings" ] || fail "the manual page: $warnings"
echo "the manual page has all $(echo "$options" | wc -l) options of --help and $(echo "$merge_options" | wc -l) of merge --help"
