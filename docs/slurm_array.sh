#!/bin/bash
# A sweep of 100,000 seeds for each of four tails as a Slurm array job of
# ten tasks, each running its tenth of the seeds on the cores it was given:
#
#   sbatch --array=1-10 docs/slurm_array.sh
#
# then, once every task has ended, one table and one picture of the whole:
#
#   build/lab/ga_ik_lab report --svg sweep.svg slice*.csv
#
#SBATCH --job-name=ga_ik_sweep
#SBATCH --cpus-per-task=8
#SBATCH --output=slice%a.log
set -euo pipefail
build/lab/ga_ik_lab sweep --vary tail=1,3,5,9 --count 100000 \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --csv "slice$SLURM_ARRAY_TASK_ID.csv"
