#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# One shard of a zelcalc-sim study: a task of a Slurm job array, or a job of
# GNU parallel (through zelcalc-study-parallel).
#
#   sbatch --array=1-16 --cpus-per-task=4 zelcalc-study.sbatch STUDY.toml FOLDER [OPTION...]
#   zelcalc-study.sbatch --shard K/N [--jobs-per-machine J] [--log FILE] STUDY.toml FOLDER [OPTION...]
#
# STUDY.toml is the experiment file (zelcalc-sim --config); it must give a
# seed. The array's index is the shard and the array's size the number of
# shards: --array=1-16 makes 16 shards. FOLDER (made when missing) receives,
# for shard K, its report shard-K.json and beside it its checkpoint
# shard-K.ckpt, and the number of shards in the file "shards", so that a
# resubmission of some tasks only (--array=3,7) keeps to the same split.
# A task that finds its checkpoint resumes from it. OPTIONs go to zelcalc-sim
# unchanged (--checkpoint-every 30, say) and must be the same at every start.
#
# Stopped by SIGTERM (Slurm sends it two minutes before the time limit, below),
# the shard writes its checkpoint and a partial report and ends with status
# 143; the task then puts itself back in the queue and resumes when it starts
# again. A task cancelled (scancel) stops the same way but stays cancelled,
# to be resubmitted. After a node failure Slurm requeues it (--requeue) and it resumes
# from its last checkpoint. The log of task K keeps every start of it, across
# requeues and resubmissions alike.
#
# --log FILE appends the messages, the program's included, to FILE rather
# than standard error.
#
# The threads: the task's CPUs (--cpus-per-task, or what nproc says in the
# task), or under GNU parallel the machine's cores shared among its J jobs;
# an OPTION --threads T wins.
#
#SBATCH --job-name=zelcalc-study
#SBATCH --time=04:00:00
#SBATCH --signal=TERM@120
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --output=%x-%a.log
set -euo pipefail

me=zelcalc-study
say() { echo "$me: $(date '+%F %T') $*" >&2; }
die() {
    echo "$me: $*" >&2
    exit 2
}
usage() {
    die "usage: sbatch --array=1-N $me.sbatch STUDY.toml FOLDER [OPTION...]
   or: $me.sbatch --shard K/N [--jobs-per-machine J] [--log FILE] STUDY.toml FOLDER [OPTION...]"
}
whole() { [[ $1 =~ ^[1-9][0-9]*$ ]]; }

shard=
jobs=1
log=
while [ $# -gt 0 ]; do
    case $1 in
    --shard) [ $# -ge 2 ] || usage; shard=$2; shift 2 ;;
    --jobs-per-machine) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --log) [ $# -ge 2 ] || usage; log=$2; shift 2 ;;
    -h | --help) usage ;;
    *) break ;;
    esac
done
[ $# -ge 2 ] || usage
if [ -n "$log" ]; then
    mkdir -p "$(dirname "$log")"
    exec 2>>"$log"
fi
study=$1
folder=$2
shift 2
options=("$@")
[ -r "$study" ] || die "cannot read the study $study"
command -v zelcalc-sim >/dev/null || die "zelcalc-sim is not on the PATH ($PATH)"
whole "$jobs" || die "--jobs-per-machine takes a whole number, not $jobs"

recorded=
[ -s "$folder/shards" ] && recorded=$(<"$folder/shards")
[ -z "$recorded" ] || whole "$recorded" || die "$folder/shards holds no number of shards: $recorded"
if [ -n "$shard" ]; then
    k=${shard%%/*}
    n=${shard#*/}
    if [[ $shard != */* ]] || ! whole "$k" || ! whole "$n"; then die "--shard takes K/N, not $shard"; fi
elif [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
    k=$SLURM_ARRAY_TASK_ID
    if [ -n "$recorded" ]; then
        # A resubmission: the split is the folder's, whatever tasks it holds.
        n=$recorded
    elif [ "${SLURM_ARRAY_TASK_COUNT:-}" = "${SLURM_ARRAY_TASK_MAX:-}" ] &&
        [ "${SLURM_ARRAY_TASK_MIN:-}" = 1 ]; then
        n=$SLURM_ARRAY_TASK_MAX
    else
        die "the array must run from 1 to the number of shards (--array=1-N), not" \
            "${SLURM_ARRAY_TASK_MIN:-?}-${SLURM_ARRAY_TASK_MAX:-?} in ${SLURM_ARRAY_TASK_COUNT:-?} tasks"
    fi
else
    die "not a task of a job array: submit it with sbatch --array=1-N, or give --shard K/N"
fi
if [ "$k" -lt 1 ] || [ "$k" -gt "$n" ]; then die "shard $k is not one of 1 to $n"; fi
[ -z "$recorded" ] || [ "$recorded" = "$n" ] ||
    die "$folder holds a study in $recorded shards, not $n: use another folder for another split"

mkdir -p "$folder"
if [ -z "$recorded" ]; then
    # Tasks that start together all write the same number; each renames its own file.
    echo "$n" >"$folder/shards.$k.$$"
    mv -f "$folder/shards.$k.$$" "$folder/shards"
fi

report=$folder/shard-$k.json
checkpoint=$folder/shard-$k.ckpt
if [ -e "$checkpoint" ]; then
    go=(--resume "$checkpoint")
    what="resuming from $checkpoint"
else
    go=(--checkpoint "$checkpoint")
    what="starting"
fi

threads=()
given=no
for option in "${options[@]}"; do
    case $option in --threads | --threads=*) given=yes ;; esac
done
if [ "$given" = no ]; then
    if [ -n "${SLURM_CPUS_PER_TASK:-}" ]; then
        cpus=$SLURM_CPUS_PER_TASK
    else
        cpus=$(($(nproc) / jobs))
        [ "$cpus" -ge 1 ] || cpus=1
    fi
    threads=(--threads "$cpus")
fi

run=(zelcalc-sim --config "$study" --format json --shard "$k/$n" "${threads[@]}" "${go[@]}" "${options[@]}")
where=$(hostname)
if [ -n "${SLURM_JOB_ID:-}" ]; then
    # The task by array and index: one task of the array may have the
    # array's own job id, which names the whole array.
    task=$SLURM_JOB_ID
    [ -z "${SLURM_ARRAY_JOB_ID:-}" ] || task=${SLURM_ARRAY_JOB_ID}_$SLURM_ARRAY_TASK_ID
    where="job $task on $where"
    # A job step, so that the signals Slurm sends to the job's steps reach the program.
    run=(srun --ntasks=1 ${SLURM_CPUS_PER_TASK:+"--cpus-per-task=$SLURM_CPUS_PER_TASK"} "${run[@]}")
fi
say "shard $k/$n, $where: $what"

# A signal to this script (GNU parallel signals the job's process group) waits
# for the program, which finishes its generation and writes its checkpoint.
trap 'say "signal received, waiting for the shard to write its checkpoint"' TERM INT HUP
status=0
"${run[@]}" >"$report.part" || status=$?
trap - TERM INT HUP

case $status in
0 | 129 | 130 | 143)
    # A whole report, complete or partial: it replaces the one before.
    mv -f "$report.part" "$report"
    ;;
*)
    rm -f "$report.part"
    ;;
esac

case $status in
0) say "shard $k/$n done: $report" ;;
143)
    if [ -n "${SLURM_JOB_ID:-}" ]; then
        # The signal before the time limit, or one sent with scancel --signal,
        # leaves the task running; scancel without it has already cancelled
        # the task, and a cancelled task stays cancelled.
        state=$(scontrol show job "$task" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p')
        if [ "$state" != RUNNING ]; then
            say "shard $k/$n stopped by SIGTERM, the task no longer running (${state:-gone}): not requeued;" \
                "resubmit it (--array=$k) to resume from $checkpoint"
        elif scontrol requeue "$task"; then
            say "shard $k/$n stopped by SIGTERM: back in the queue, to resume from $checkpoint"
        else
            say "shard $k/$n stopped by SIGTERM and could not be requeued;" \
                "resubmit it (--array=$k) to resume from $checkpoint"
        fi
    else
        say "shard $k/$n stopped by SIGTERM: run it again to resume from $checkpoint"
    fi
    ;;
129 | 130) say "shard $k/$n stopped by a signal (status $status): run it again to resume from $checkpoint" ;;
2) say "shard $k/$n refused to start (status 2): see the line above" ;;
*) say "shard $k/$n failed with status $status" ;;
esac
exit "$status"
