#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# zelcalc-study-parallel: a study in 4 shards, 2 at a time, stopped twice and
# resumed by the same command each time. First by SIGINT to the script, as
# Ctrl-C at a terminal sends it; then by SIGTERM to GNU parallel itself. Each
# stop leaves the running shards' checkpoints and partial reports and no
# process behind; the last run completes and merges, to a report that is one
# invocation's, byte for byte.
# Usage: parallel-study.sh ZELCALC-SIM SCRIPTS-DIR
set -euo pipefail

here=$(dirname "$0")
# shellcheck source-path=SCRIPTDIR
source "$here/study-helpers.sh"
command -v parallel >/dev/null 2>&1 || {
    echo "SKIP: GNU parallel is not installed (scripts/setup installs it)"
    exit 77
}

scripts=$(readlink -f "$2")
work=$(mktemp -d)
wrapper=
cleanup() {
    local status=$?
    if [ -n "$wrapper" ] && kill -0 "$wrapper" 2>/dev/null; then
        kill -TERM "$wrapper" 2>/dev/null || true
        wait "$wrapper" 2>/dev/null || true
    fi
    if [ "$status" -ne 0 ]; then
        tail -n 20 "$work"/study/*.log "$work"/run*.log >&2 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin"
ln -s "$(readlink -f "$1")" "$work/bin/zelcalc-sim"
export PATH=$work/bin:$PATH
cd "$work"
study_write study.toml
started=$SECONDS

# Job control: the script runs in a process group of its own, whose SIGINT
# is not ignored, as at a terminal.
set -m
start() {
    "$scripts/zelcalc-study-parallel" --jobs 2 study.toml study 4 --checkpoint-every 0.2 \
        >"run$1.log" 2>&1 &
    wrapper=$!
}
# status: that of the script started last, once it ends.
finish() {
    status=0
    wait "$wrapper" || status=$?
    wrapper=
}
# The processes of the study still running: its programs and scripts in this folder.
leftovers() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/cwd" 2>/dev/null)" = "$work" ] || continue
        case $(cat "$p/comm" 2>/dev/null) in
        zelcalc-sim | parallel) echo "${p#/proc/}" ;;
        *) if grep -qa zelcalc-study "$p/cmdline" 2>/dev/null; then echo "${p#/proc/}"; fi ;;
        esac
    done
}
ended_well() { grep -c $'\t0\t0\tbash ' study/joblog || true; }

# 1. Ctrl-C while shards 1 and 2 run.
start 1
wait_for 60 "the checkpoints of shards 1 and 2" test -s study/shard-1.ckpt -a -s study/shard-2.ckpt
kill -INT "$wrapper"
finish
[ "$status" = 130 ] || fail "after SIGINT the script ended with $status"
[ -z "$(leftovers)" ] || fail "processes left after SIGINT: $(leftovers)"
for k in 1 2; do
    grep -q '"partial": true' "study/shard-$k.json" || fail "shard $k has no partial report"
done
[ ! -e study/shard-3.json ] || fail "shard 3 started although 2 run at a time"
[ "$(ended_well)" = 0 ] || fail "the joblog counts stopped shards as done"
[ ! -e study/report.txt ] || fail "a report of a stopped study"
echo "stopped by SIGINT: $((SECONDS - started)) s"

# 2. Again; SIGTERM to GNU parallel once shards 3 and 4 run.
start 2
wait_for 60 "the checkpoints of shards 3 and 4" test -s study/shard-3.ckpt -a -s study/shard-4.ckpt
parallel_pid=$(ps -o pid=,comm= --ppid "$wrapper" | awk '$2 == "parallel" { print $1 }')
[ -n "$parallel_pid" ] || fail "no GNU parallel under the script"
kill -TERM "$parallel_pid"
finish
[ "$status" = 1 ] || fail "after SIGTERM to parallel the script ended with $status"
[ -z "$(leftovers)" ] || fail "processes left after SIGTERM: $(leftovers)"
for k in 1 2; do
    grep -q "shard $k/4, .*: resuming from study/shard-$k.ckpt" "study/shard-$k.log" || fail "shard $k did not resume"
    grep -q "shard $k/4 done" "study/shard-$k.log" || fail "shard $k did not finish"
done
[ "$(ended_well)" = 2 ] || fail "the joblog does not hold shards 1 and 2 as done"
echo "stopped by SIGTERM to parallel: $((SECONDS - started)) s"

# 3. Again, to the end.
start 3
finish
[ "$status" = 0 ] || fail "the third run ended with $status"
for k in 3 4; do
    grep -q "shard $k/4, .*: resuming from study/shard-$k.ckpt" "study/shard-$k.log" || fail "shard $k did not resume"
done
for k in 1 2; do
    [ "$(grep -c "shard $k/4, " "study/shard-$k.log")" = 2 ] || fail "shard $k, done, ran again"
done
[ "$(ended_well)" = 4 ] || fail "the joblog does not hold every shard as done"
grep -q 'shards 1 to 4 merged' run3.log || fail "no merge after the last shard"
echo "resumed and merged: $((SECONDS - started)) s"

study_reference study.toml one
same_report study one
echo "the merged report is one invocation's, byte for byte: $((SECONDS - started)) s"
