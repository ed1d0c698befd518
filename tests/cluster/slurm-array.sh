#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Slurm scripts on a real Slurm of the test's own: a study in an array of
# 4 shards and the merge after it by dependency (afterany). One shard is
# stopped by SIGTERM in the middle, as before a time limit: it requeues
# itself and resumes from its checkpoint. Another is cancelled: it stays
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

# The task that stops: the one whose job id is the array's own, which names
# the whole array; the task by its id alone would be the wrong one to ask for.
all_running() { [ "$(squeue -h -r -t RUNNING -j "$array" | wc -l)" = 4 ]; }
wait_for 60 "the array's tasks to run" all_running
stop=$(squeue -h -r -j "$array" -o '%A %K' | awk -v id="$array" '$1 == id { print $2 }')
[ -n "$stop" ] || stop=2
cancel=3
[ "$stop" != 3 ] || cancel=2
wait_for 60 "the checkpoints of shards $stop and $cancel" \
    test -s "study/shard-$stop.ckpt" -a -s "study/shard-$cancel.ckpt"
scancel --signal=TERM "${array}_$stop"
scancel "${array}_$cancel"
wait_for 120 "the merge after the array" ended "$merge"

[ "$(state "${array}_$stop")" = COMPLETED ] || fail "shard $stop ended $(state "${array}_$stop")"
[ "$(restarts "${array}_$stop")" = 1 ] || fail "shard $stop was not requeued once"
grep -q "shard $stop/4 stopped by SIGTERM: back in the queue" "zelcalc-study-$stop.log" ||
    fail "shard $stop was not stopped"
grep -q "shard $stop/4, job ${array}_$stop on .*: resuming from study/shard-$stop.ckpt" \
    "zelcalc-study-$stop.log" || fail "shard $stop did not resume"
[ "$(state "${array}_$cancel")" = CANCELLED ] ||
    fail "the cancelled shard $cancel ended $(state "${array}_$cancel")"
[ "$(restarts "${array}_$cancel")" = 0 ] || fail "the cancelled shard $cancel was requeued"
for k in 1 2 3 4; do
    [ "$k" = "$stop" ] || [ "$k" = "$cancel" ] || [ "$(state "${array}_$k")" = COMPLETED ] ||
        fail "shard $k ended $(state "${array}_$k")"
done
[ "$(state "$merge")" = FAILED ] || fail "the merge without shard $cancel ended $(state "$merge")"
grep -q "not finished, of the 4 shards: $cancel\$" "zelcalc-merge-$merge.log" ||
    fail "the merge does not name shard $cancel"
grep -q "^missing: *runs $((cancel - 1)), $((cancel + 3)), left out of the merge\$" study/report-partial.txt ||
    fail "the partial report does not name shard $cancel's runs"
[ ! -e study/report.txt ] || fail "a report although shard $cancel is missing"
echo "shard $stop requeued itself and resumed, shard $cancel stayed cancelled: $((SECONDS - started)) s"

again=$(sbatch --parsable --array="$cancel" --cpus-per-task=1 "$scripts/zelcalc-study.sbatch" \
    study.toml study --checkpoint-every 0.2) || fail "sbatch of shard $cancel again"
merge=$(sbatch --parsable --dependency="afterany:$again" "$scripts/zelcalc-merge.sbatch" study) ||
    fail "sbatch of the second merge"
wait_for 120 "the second merge" ended "$merge"
[ "$(state "$merge")" = COMPLETED ] || fail "the second merge ended $(state "$merge")"
grep -q "shard $cancel/4, job ${again}_$cancel on .*: resuming from study/shard-$cancel.ckpt" \
    "zelcalc-study-$cancel.log" || fail "shard $cancel did not resume"
[ ! -e study/report-partial.txt ] || fail "the partial report outlives the complete one"
echo "shard $cancel resubmitted alone resumed and the merge completed: $((SECONDS - started)) s"

study_reference study.toml one
same_report study one
echo "the merged report is one invocation's, byte for byte: $((SECONDS - started)) s"
