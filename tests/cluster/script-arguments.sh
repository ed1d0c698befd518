#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shard and merge scripts without a scheduler, in the environment a Slurm
# array task has: which shard of how many a task runs, what is refused, the
# threads a shard gets, and what the merge writes of a study that is not
# finished.
# Usage: script-arguments.sh ZELCALC-SIM SCRIPTS-DIR
set -euo pipefail

here=$(dirname "$0")
# shellcheck source-path=SCRIPTDIR
source "$here/study-helpers.sh"
scripts=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$(readlink -f "$1")" "$work/bin/zelcalc-sim"
export PATH=$work/bin:$PATH
cd "$work"
printf 'seed = 5\nruns = 8\ngenerations = 1000\n' >study.toml
mkdir four
echo 4 >four/shards

# shard STATUS TEXT FOLDER ENVIRONMENT BEFORE AFTER: the shard script on
# FOLDER, with the variables of ENVIRONMENT, the script's options BEFORE the
# study and zelcalc-sim's AFTER the folder (each a list of words), ends with
# STATUS and says TEXT (an extended regular expression).
shard() {
    local status=$1 text=$2 folder=$3 got=0
    # shellcheck disable=SC2086
    env -u SLURM_JOB_ID -u SLURM_CPUS_PER_TASK $4 bash "$scripts/zelcalc-study.sbatch" $5 \
        study.toml "$folder" $6 2>"$work/messages" || got=$?
    [ "$got" = "$status" ] || fail "[$4] [$5] [$6]: status $got, not $status: $(cat "$work/messages")"
    grep -qE -- "$text" "$work/messages" || fail "[$4] [$5] [$6]: no '$text' in: $(cat "$work/messages")"
}
task() { echo "SLURM_ARRAY_TASK_ID=$1 SLURM_ARRAY_TASK_MIN=$2 SLURM_ARRAY_TASK_MAX=$3 SLURM_ARRAY_TASK_COUNT=$4"; }

# The shard and the number of shards: from the array, then from the folder.
shard 0 'shard 3/4, .*: starting$' fresh "$(task 3 1 4 4)" "" ""
shard 0 'shard 2/4, .*: starting$' fresh "$(task 2 1 4 4)" "" ""
shard 0 'shard 2/4, .*: resuming from fresh/shard-2.ckpt$' fresh "$(task 2 1 4 4)" "" ""
shard 2 'must run from 1 to the number of shards' zero "$(task 1 0 3 4)" "" ""
shard 2 'must run from 1 to the number of shards' gaps "$(task 3 3 7 2)" "" ""
shard 0 'shard 3/4, .*: starting$' four "$(task 3 3 7 2)" "" ""
shard 2 'shard 7 is not one of 1 to 4' four "$(task 7 3 7 2)" "" ""
shard 2 'holds a study in 4 shards, not 8' four "" "--shard 2/8" ""
shard 2 'not a task of a job array' four "" "" ""
shard 2 '--shard takes K/N' four "" "--shard 2" ""
shard 2 '--shard takes K/N, not 0/4' other "" "--shard 0/4" ""
shard 2 'zelcalc-sim is not on the PATH' other "PATH=/usr/bin:/bin" "--shard 1/4" ""
[ "$(cat fresh/shards)" = 4 ] || fail "the folder does not record 4 shards"
if ! grep -q '"index": 3,' four/shard-3.json || ! grep -q '"count": 4,' four/shard-3.json; then
    fail "the task of a resubmission did not run shard 3 of 4"
fi
if [ -e zero ] || [ -e gaps ]; then fail "a refused task made its folder"; fi

# The threads: the task's CPUs, the machine's cores shared among the jobs
# that run together, or the user's; at most the shard's 8 runs.
cores=$(nproc)
share=$((cores / 2))
[ "$share" -ge 1 ] || share=1
[ "$share" -le 8 ] || share=8
threads() { if [ "$1" = 1 ]; then echo "1 thread\)"; else echo "$1 threads\)"; fi; }
shard 0 "$(threads 3)" t1 SLURM_CPUS_PER_TASK=3 "--shard 1/1" ""
shard 0 "$(threads "$share")" t2 "" "--shard 1/1 --jobs-per-machine 2" ""
shard 0 "$(threads 1)" t3 "" "--shard 1/1 --jobs-per-machine $((cores + 1))" ""
shard 0 "$(threads 2)" t4 SLURM_CPUS_PER_TASK=3 "--shard 1/1" "--threads 2"

# merge FOLDER STATUS TEXT: the merge script ends with STATUS and says TEXT.
merge() {
    local got=0
    bash "$scripts/zelcalc-merge.sbatch" "$1" >"$work/messages" 2>&1 || got=$?
    [ "$got" = "$2" ] || fail "merge $1: status $got, not $2: $(cat "$work/messages")"
    grep -qE -- "$3" "$work/messages" || fail "merge $1: no '$3' in: $(cat "$work/messages")"
}
merge four 1 'not finished, of the 4 shards: 1,2,4$'
grep -q '^missing: *runs 0, 1, 3, 4, 5, 7, left out of the merge$' four/report-partial.txt ||
    fail "the partial report does not name the missing runs"
if [ ! -s four/report-partial.json ] || [ -e four/report.txt ]; then fail "the partial merge's files"; fi
merge t1 0 'shards 1 to 1 merged into t1/report.txt'
merge other 2 'holds no study'
echo "every case as expected"
