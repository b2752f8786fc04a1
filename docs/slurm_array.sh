#!/bin/bash
# A sweep of 100,000 seeds for each of four tails as a Slurm array job, each
# task running its part of the seeds on the cores it was given:
#
#   sbatch --array=1-10 docs/slurm_array.sh
#
# Task K of an array of N (--array=1-N) runs part K of N; an array of any
# other evenly stepped range (--array=0-9, --array=0-18:2) runs its tasks
# as parts 1 to N in order. A list that is no such range (--array=1,3,5) is
# refused before any work. Each task writes slice_STUDY_K.csv,
# improvements_STUDY_K.csv and slice_STUDY_K.log, named by its part; STUDY
# is the array job's ID unless GA_IK_STUDY names it. Once every task has
# ended, one table and one picture of the whole:
#
#   build/lab/ga_ik_lab report --svg sweep.svg slice_STUDY_*.csv improvements_STUDY_*.csv
#
# To compute one part again (a task that failed), name the study and its
# number of parts, and the part as the array's index:
#
#   sbatch --array=4 --export=ALL,GA_IK_STUDY=35,GA_IK_PARTS=10 docs/slurm_array.sh
#
# The environment may change the study: GA_IK_LAB (the program; by default
# build/lab/ga_ik_lab under the directory sbatch ran in, else ga_ik_lab on
# the PATH) and GA_IK_COUNT (seeds for each tail, default 100,000).
#
# Memory: a task of a tenth of 400,000 runs on 8 cores takes some 95 MB as
# Slurm counts it, the lab itself some 28 MB and each of its workers a few
# more; 256 MB leaves room for fewer, larger tasks.
#SBATCH --job-name=ga_ik_sweep
#SBATCH --cpus-per-task=8
#SBATCH --mem=256M
#SBATCH --time=01:00:00
#SBATCH --output=slurm_%A_%a.log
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
name() {  # name NAME: the variable's value as a plain name, or refuse
  local value=${!1-}
  [[ $value =~ ^[A-Za-z0-9_]{1,64}$ ]] || refuse "$1 must be a plain name, not '${value}'"
  echo "$value"
}
id=$(number SLURM_ARRAY_TASK_ID)
first=$(number SLURM_ARRAY_TASK_MIN)
last=$(SLURM_ARRAY_TASK_MAX=${SLURM_ARRAY_TASK_MAX:-$id} number SLURM_ARRAY_TASK_MAX)
step=$(SLURM_ARRAY_TASK_STEP=${SLURM_ARRAY_TASK_STEP:-1} number SLURM_ARRAY_TASK_STEP)
tasks=$(number SLURM_ARRAY_TASK_COUNT)
cpus=$(SLURM_CPUS_PER_TASK=${SLURM_CPUS_PER_TASK:-1} number SLURM_CPUS_PER_TASK)
count=$(GA_IK_COUNT=${GA_IK_COUNT:-100000} number GA_IK_COUNT)
study=$(GA_IK_STUDY=${GA_IK_STUDY:-${SLURM_ARRAY_JOB_ID-}} name GA_IK_STUDY)

# Which part of how many: the index itself where the parts are given (a
# part computed again), else the task's place in an evenly stepped array.
if [ -n "${GA_IK_PARTS+set}" ]; then
  parts=$(number GA_IK_PARTS)
  part=$id
  [ "$part" -ge 1 ] && [ "$part" -le "$parts" ] ||
    refuse "task $id is no part of $parts: give the parts' numbers, 1 to $parts, as --array"
else
  [ "$step" -ge 1 ] && [ $(((last - first) % step)) = 0 ] &&
    [ $(((last - first) / step + 1)) = "$tasks" ] ||
    refuse "the array's $tasks tasks from $first to $last are not one evenly stepped range:" \
      "give --array=A-B or A-B:S (or GA_IK_PARTS and the parts' numbers)"
  [ $(((id - first) % step)) = 0 ] || refuse "task $id is not on the array's steps"
  parts=$tasks
  part=$(((id - first) / step + 1))
  [ "$part" -ge 1 ] && [ "$part" -le "$parts" ] ||
    refuse "task $id is not one of the $parts tasks from $first on"
fi

# The program, found before any work.
lab=${GA_IK_LAB:-}
if [ -z "$lab" ]; then
  lab=${SLURM_SUBMIT_DIR:-.}/build/lab/ga_ik_lab
  [ -x "$lab" ] || lab=$(command -v ga_ik_lab || true)
fi
[ -n "$lab" ] && [ -x "$lab" ] ||
  refuse "no ga_ik_lab: build it (build/lab/ga_ik_lab where sbatch ran), put it on the PATH" \
    "or give GA_IK_LAB"

# The part's own log, named as its slices are.
log=slice_${study}_$part.log
: 2>/dev/null >>"$log" ||
  refuse "cannot write $log in $(pwd): the slices could not be written there either"
exec >"$log" 2>&1
"$lab" sweep --vary tail=1,3,5,9 --count "$count" \
  --shard "$part/$parts" --jobs "$cpus" \
  --csv "slice_${study}_$part.csv" \
  --improvements "improvements_${study}_$part.csv"
