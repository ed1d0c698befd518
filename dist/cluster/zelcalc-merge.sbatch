#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Merges the shards of a zelcalc-sim study that zelcalc-study.sbatch ran into
# FOLDER: a Slurm job that waits for the array, or a plain command.
#
#   sbatch --dependency=afterany:ARRAY-JOB zelcalc-merge.sbatch FOLDER
#   zelcalc-merge.sbatch FOLDER
#
# When every shard has finished, it writes the report of the whole study as
# FOLDER/report.txt and FOLDER/report.json: byte for byte what one invocation
# of the study writes. When some have not (a task failed, was cancelled, had
# its checkpoint refused, or was stopped), it writes what there is as
# FOLDER/report-partial.txt and .json, the missing runs named in them, names
# the shards to resubmit and ends with status 1.
#
# afterany, not afterok: the merge runs however the tasks ended, where an
# afterok merge would wait for ever behind a failed task.
#
#SBATCH --job-name=zelcalc-merge
#SBATCH --time=00:30:00
#SBATCH --output=%x-%j.log
set -euo pipefail

me=zelcalc-merge
die() {
    echo "$me: $*" >&2
    exit 2
}
[ $# -eq 1 ] || die "usage: $me.sbatch FOLDER"
folder=$1
[ -s "$folder/shards" ] || die "$folder holds no study of zelcalc-study.sbatch (no file $folder/shards)"
n=$(<"$folder/shards")

shards=()
unfinished=()
for ((k = 1; k <= n; k++)); do
    report=$folder/shard-$k.json
    if [ -s "$report" ]; then
        shards+=("$report")
        grep -q '^  "partial": false,$' "$report" || unfinished+=("$k")
    else
        unfinished+=("$k")
    fi
done

# Writes zelcalc-sim merge's report in format $1 to $2, under a temporary name
# until it is complete.
merge() {
    local format=$1 target=$2
    shift 2
    zelcalc-sim merge --format "$format" "$@" "${shards[@]}" >"$target.part" || {
        rm -f "$target.part"
        return 1
    }
    mv -f "$target.part" "$target"
}

if [ ${#unfinished[@]} -eq 0 ]; then
    merge text "$folder/report.txt" && merge json "$folder/report.json" || exit 2
    rm -f "$folder/report-partial.txt" "$folder/report-partial.json"
    echo "$me: shards 1 to $n merged into $folder/report.txt and $folder/report.json"
    exit 0
fi

list=$(
    IFS=,
    echo "${unfinished[*]}"
)
echo "$me: not finished, of the $n shards: $list" >&2
if [ ${#shards[@]} -gt 0 ]; then
    merge text "$folder/report-partial.txt" --allow-missing &&
        merge json "$folder/report-partial.json" --allow-missing || exit 2
    echo "$me: what there is merged into $folder/report-partial.txt and .json" >&2
fi
echo "$me: resubmit them (sbatch --array=$list zelcalc-study.sbatch, with the same study and folder)," \
    "or run them again, then merge again" >&2
exit 1
