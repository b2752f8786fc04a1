#!/bin/bash
# A sweep of 100,000 seeds for each of four tails as a Slurm array job, each
# task running its part of the seeds on the cores it was given:
#
#   sbatch --array=1-10 docs/slurm_array.sh
#
# (any array works: --array=0-9 too). Once every task has ended, one table
# and one picture of the whole, from the slices of that array job:
#
#   build/lab/ga_ik_lab report --svg sweep.svg slice_JOBID_*.csv improvements_JOBID_*.csv
#
# The environment may change the study: GA_IK_LAB (the program, default
# build/lab/ga_ik_lab) and GA_IK_COUNT (seeds for each tail, default 100000).
#
# Memory: a run takes some 350 bytes in the lab with the default ladders of
# targets and budgets, so a task of a tenth of 400,000 runs needs some 14 MB
# besides the program's own; 256 MB leaves room for fewer, larger tasks.
#SBATCH --job-name=ga_ik_sweep
#SBATCH --cpus-per-task=8
#SBATCH --mem=256M
#SBATCH --output=slice_%A_%a.log
set -euo pipefail
# Every value from the environment is checked before any is used: numbers
# are plain decimals (read as such, 010 as ten), names plain words, so that
# no value can run a command through arithmetic or reach another directory.
refuse() {
  echo "slurm_array.sh: $*" >&2
  exit 2
}
number() {  # number NAME: the variable's value as a decimal, or refuse
  local value=${!1-}
  [[ $value =~ ^[0-9]{1,9}$ ]] || refuse "$1 must be a plain decimal number, not '${value}'"
  echo $((10#$value))
}
id=$(number SLURM_ARRAY_TASK_ID)
first=$(number SLURM_ARRAY_TASK_MIN)
parts=$(number SLURM_ARRAY_TASK_COUNT)
cpus=$(SLURM_CPUS_PER_TASK=${SLURM_CPUS_PER_TASK:-1} number SLURM_CPUS_PER_TASK)
count=$(GA_IK_COUNT=${GA_IK_COUNT:-100000} number GA_IK_COUNT)
job=${SLURM_ARRAY_JOB_ID-}
[[ $job =~ ^[A-Za-z0-9_]{1,64}$ ]] || refuse "SLURM_ARRAY_JOB_ID must be a plain name, not '$job'"
lab=${GA_IK_LAB:-build/lab/ga_ik_lab}
# Task K of N, 1 <= K <= N, whatever number the array starts from.
part=$((id - first + 1))
[ "$part" -ge 1 ] && [ "$part" -le "$parts" ] ||
  refuse "task $id is not one of the $parts tasks from $first on"
"$lab" sweep --vary tail=1,3,5,9 --count "$count" \
  --shard "$part/$parts" --jobs "$cpus" \
  --csv "slice_${job}_$part.csv" \
  --improvements "improvements_${job}_$part.csv"
