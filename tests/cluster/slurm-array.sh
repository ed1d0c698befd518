#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Slurm scripts on a real Slurm of the test's own: a study in an array of
# 4 shards and the merge after it by dependency (afterany). Shard 2 is
# stopped by SIGTERM in the middle, as before a time limit: it requeues
# itself and resumes from its checkpoint. Shard 3 is cancelled: it stays
# cancelled, the merge writes what there is and names it, and resubmitted
# alone it resumes, to a report that is one invocation's, byte for byte.
# Usage: slurm-array.sh ZELCALC-SIM SCRIPTS-DIR
set -euo pipefail

here=$(dirname "$0")
# shellcheck source-path=SCRIPTDIR
source "$here/slurm-on-loopback.sh"
source "$here/study-helpers.sh"

scripts=$(readlink -f "$2")
work=$(mktemp -d)
cleanup() {
    local status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne "$slurm_skip_status" ] && [ -d "$work/job" ]; then
        tail -n 40 "$work/job/"*.log >&2 || true
    fi
    slurm_stop
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin" "$work/job"
ln -s "$(readlink -f "$1")" "$work/bin/zelcalc-sim"
export PATH=$work/bin:$PATH

slurm_start "$work/slurm" 4 || fail "Slurm did not start"
started=$SECONDS
cd "$work/job"
study_write study.toml

# JobState of a job, and whether it has ended.
state() { scontrol show job "$1" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p'; }
ended() { case $(state "$1") in COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY) true ;; *) false ;; esac }
restarts() { scontrol show job "$1" | sed -n 's/.*Restarts=\([0-9]*\).*/\1/p'; }

array=$(sbatch --parsable --array=1-4 --cpus-per-task=1 "$scripts/zelcalc-study.sbatch" \
    study.toml study --checkpoint-every 0.2) || fail "sbatch of the array"
merge=$(sbatch --parsable --dependency="afterany:$array" "$scripts/zelcalc-merge.sbatch" study) ||
    fail "sbatch of the merge"
[ "$(state "$merge")" = PENDING ] || fail "the merge did not wait for the array"

wait_for 60 "the checkpoints of shards 2 and 3" test -s study/shard-2.ckpt -a -s study/shard-3.ckpt
scancel --signal=TERM "${array}_2"
scancel "${array}_3"
wait_for 120 "the merge after the array" ended "$merge"

[ "$(state "${array}_2")" = COMPLETED ] || fail "shard 2 ended $(state "${array}_2")"
[ "$(restarts "${array}_2")" = 1 ] || fail "shard 2 was not requeued once"
grep -q 'shard 2/4 stopped by SIGTERM: back in the queue' zelcalc-study-2.log || fail "shard 2 was not stopped"
grep -q 'shard 2/4, job .*: resuming from study/shard-2.ckpt' zelcalc-study-2.log || fail "shard 2 did not resume"
[ "$(state "${array}_3")" = CANCELLED ] || fail "the cancelled shard 3 ended $(state "${array}_3")"
[ "$(restarts "${array}_3")" = 0 ] || fail "the cancelled shard 3 was requeued"
for k in 1 4; do
    [ "$(state "${array}_$k")" = COMPLETED ] || fail "shard $k ended $(state "${array}_$k")"
done
[ "$(state "$merge")" = FAILED ] || fail "the merge without shard 3 ended $(state "$merge")"
grep -q 'not finished, of the 4 shards: 3$' "zelcalc-merge-$merge.log" || fail "the merge does not name shard 3"
grep -q '^missing: *runs 2, 6, left out of the merge$' study/report-partial.txt ||
    fail "the partial report does not name shard 3's runs"
[ ! -e study/report.txt ] || fail "a report although shard 3 is missing"
echo "shard 2 requeued itself and resumed, shard 3 stayed cancelled: $((SECONDS - started)) s"

again=$(sbatch --parsable --array=3 --cpus-per-task=1 "$scripts/zelcalc-study.sbatch" \
    study.toml study --checkpoint-every 0.2) || fail "sbatch of shard 3 again"
merge=$(sbatch --parsable --dependency="afterany:$again" "$scripts/zelcalc-merge.sbatch" study) ||
    fail "sbatch of the second merge"
wait_for 120 "the second merge" ended "$merge"
[ "$(state "$merge")" = COMPLETED ] || fail "the second merge ended $(state "$merge")"
grep -q 'shard 3/4, job .*: resuming from study/shard-3.ckpt' zelcalc-study-3.log || fail "shard 3 did not resume"
[ ! -e study/report-partial.txt ] || fail "the partial report outlives the complete one"
echo "shard 3 resubmitted alone resumed and the merge completed: $((SECONDS - started)) s"

study_reference study.toml one
same_report study one
echo "the merged report is one invocation's, byte for byte: $((SECONDS - started)) s"
