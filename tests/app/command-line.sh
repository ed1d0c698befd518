#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real executable's command line with no display at all: --help and
# --version answer on standard output with status 0, a mistake gets one line
# on standard error and status 2, and the manual page documents every option
# that --help lists, in an entry and in the synopsis, and renders without a
# warning.
# Usage: command-line.sh ZELCALC MANUAL-PAGE
set -uo pipefail
app=$1
manual=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the program without a display; its output lands in $work/out, $work/err.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" "$@" >"$work/out" 2>"$work/err"
    status=$?
}

run --help
[ "$status" -eq 0 ] || fail "--help: status $status"
[ -s "$work/err" ] && fail "--help wrote to standard error: $(cat "$work/err")"
grep -q '^Usage: zelcalc' "$work/out" || fail "--help: no usage line"
options=$(grep -o -- '--[a-z][a-z-]*' "$work/out" | sort -u)
for option in --help --version --seed --generation; do
    grep -qx -- "$option" <<<"$options" || fail "--help does not list $option"
done

run --version
[ "$status" -eq 0 ] || fail "--version: status $status"
[ "$(cat "$work/out")" = "zelcalc 1.0.0" ] || fail "--version printed: $(cat "$work/out")"
[ -s "$work/err" ] && fail "--version wrote to standard error"

for mistake in "--bogus" "--seed" "--seed=abc" "--seed -4" "stray" "--generation 5" \
    "--seed 1 --generation 0" "--seed 1 --seed 2" "--seed 1,000"; do
    # shellcheck disable=SC2086 # the words of a case are separate arguments
    run $mistake
    [ "$status" -eq 2 ] || fail "'$mistake': status $status, not 2"
    [ -s "$work/out" ] && fail "'$mistake' wrote to standard output"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$mistake': not one line: $(cat "$work/err")"
    grep -q '^zelcalc: ' "$work/err" || fail "'$mistake': $(cat "$work/err")"
done

# A mistyped option is answered with the one meant.
run --sead 5
[ "$status" -eq 2 ] || fail "--sead 5: status $status, not 2"
grep -qx "zelcalc: unknown option: '--sead'; did you mean --seed? (see zelcalc --help)" "$work/err" ||
    fail "--sead 5: $(cat "$work/err")"

# Every option of --help has its entry in the manual page, and its place in
# the synopsis (its escaped dashes read as dashes).
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p' "$manual" | sed 's/\\-/-/g')
in_synopsis=$(grep -oE -- '--[a-z-]+' <<<"$synopsis" | sort -u)
for option in $options; do
    grep -q -- "^\.B[IR]* *${option//-/\\\\-}" "$manual" || fail "the manual page lacks $option"
    grep -qx -- "$option" <<<"$in_synopsis" || fail "the synopsis lacks $option"
done
warnings=$(groff -man -ww -z -Tutf8 "$manual" 2>&1)
[ -z "$warnings" ] || fail "the manual page: $warnings"
echo "help, version and mistakes answered without a display; the manual page matches"
