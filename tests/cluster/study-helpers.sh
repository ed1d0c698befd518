# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the cluster tests: the study they split, its report from one
# invocation, and waiting with a deadline.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# study_write FILE: eight runs of 2,000,000 generations, a few seconds a
# shard, long enough to be stopped in the middle.
study_write() {
    cat >"$1" <<'TOML'
seed = 2024
runs = 8
generations = 2000000
TOML
}

# study_reference FILE PREFIX: PREFIX.txt and PREFIX.json as one invocation
# writes them.
study_reference() {
    zelcalc-sim --config "$1" >"$2.txt" 2>/dev/null || fail "the study in one invocation"
    zelcalc-sim --config "$1" --format json >"$2.json" 2>/dev/null || fail "the study in one invocation, json"
}

# same_report FOLDER PREFIX: the merged reports are the reference's, byte for byte.
same_report() {
    local format
    for format in txt json; do
        [ -f "$1/report.$format" ] || fail "no merged report $1/report.$format"
        cmp "$2.$format" "$1/report.$format" ||
            fail "the merged report.$format differs from one invocation's"
    done
}

# wait_for SECONDS WHAT COMMAND...: until COMMAND succeeds.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local until=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || fail "waited $seconds s in vain for $what"
        sleep 0.1
    done
}
