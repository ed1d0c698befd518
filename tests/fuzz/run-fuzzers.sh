#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target of a ZELCALC_FUZZ build folder for SECONDS seconds,
# all at once, each over a copy of its corpus and its regression inputs (the
# committed corpus does not grow). Fails on any crash, hang, leak, sanitizer
# report or out-of-memory, and then shows the target's log and keeps the
# input that did it.
#   run-fuzzers.sh BUILD-FOLDER SECONDS [SEED]
# The seed is fixed (1 unless given), so that a short run tries the same
# inputs wherever it runs; give another for a longer search.
set -euo pipefail
build=$1
seconds=$2
seed=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d -t zelcalc-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT

readers=(sweep-values checkpoint experiment-file shard-report)
declare -A pids
for reader in "${readers[@]}"; do
    mkdir -p "$work/$reader/corpus" "$work/$reader/found"
    cp "$here/corpus/$reader/"* "$work/$reader/corpus/"
    "$build/tests/fuzz/fuzz_$reader" -seed="$seed" -max_total_time="$seconds" -timeout=5 \
        -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 \
        -artifact_prefix="$work/$reader/found/" \
        "$work/$reader/corpus" "$here/regressions/$reader" >"$work/$reader/log" 2>&1 &
    pids[$reader]=$!
done

failed=()
for reader in "${readers[@]}"; do
    if wait "${pids[$reader]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$reader/log")
        echo "fuzz $reader: ${runs:-?} inputs in ${seconds} s, nothing found"
    else
        failed+=("$reader")
    fi
done

for reader in "${failed[@]}"; do
    echo "fuzz $reader: FAILED" >&2
    grep -v '^#[0-9]' "$work/$reader/log" | tail -60 >&2
    mkdir -p "$build/fuzz-found/$reader"
    cp "$work/$reader/found/"* "$build/fuzz-found/$reader/" 2>/dev/null || true
    echo "fuzz $reader: the input is kept in $build/fuzz-found/$reader" >&2
done
[ ${#failed[@]} -eq 0 ]
