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
lab=${GA_IK_LAB:-build/lab/ga_ik_lab}
# Task K of N, 1 <= K <= N, whatever number the array starts from.
part=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))
"$lab" sweep --vary tail=1,3,5,9 --count "${GA_IK_COUNT:-100000}" \
  --shard "$part/$SLURM_ARRAY_TASK_COUNT" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --csv "slice_${SLURM_ARRAY_JOB_ID}_$part.csv" \
  --improvements "improvements_${SLURM_ARRAY_JOB_ID}_$part.csv"
