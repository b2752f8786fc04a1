#!/usr/bin/env bash
# docs/slurm_array.sh against hostile and careless environments, without a
# Slurm: a stand-in for the lab records what it was asked to run. Every
# value that is not a plain number or name is refused with one line and
# exit 2 before anything runs, and nothing a value holds is ever run;
# numbers with leading zeros are decimal; an array maps to parts when its
# indices are one evenly stepped range, or the parts are given; a part is
# computed again under its study's name; the program is found, or said
# missing, before any work.
#
#   slurm_script_test.sh ARRAY_SCRIPT
set -euo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
cat >"$work/bin/ga_ik_lab" <<'STUB'
#!/bin/sh
printf '%s\n' "$@" >"$(dirname "$0")/../run/asked"
STUB
chmod +x "$work/bin/ga_ik_lab"
cd "$work/run"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME=VALUE...: the script under task 3 of an array 1-10 of job 35
# with these changed; sets status and err.
run() {
  rm -f asked err pwned ./*.log
  set +e
  env -i PATH="$PATH" GA_IK_LAB="$work/bin/ga_ik_lab" SLURM_ARRAY_TASK_ID=3 \
    SLURM_ARRAY_TASK_MIN=1 SLURM_ARRAY_TASK_MAX=10 SLURM_ARRAY_TASK_STEP=1 \
    SLURM_ARRAY_TASK_COUNT=10 SLURM_ARRAY_JOB_ID=35 SLURM_CPUS_PER_TASK=8 GA_IK_COUNT=500 \
    "$@" bash "$script" 2>err
  status=$?
  set -e
}
# asks PART STUDY: the lab was asked for that part of that study.
asks() {
  [ -e asked ] && grep -qx -- "$1" asked && grep -qx "slice_$2_${1%%/*}.csv" asked &&
    grep -qx "improvements_$2_${1%%/*}.csv" asked && [ -e "slice_$2_${1%%/*}.log" ]
}

# Accepted: the plain environment, numbers with leading zeros, a stepped
# array, a part computed again.
run
[ "$status" = 0 ] && asks 3/10 35 || fail "the plain environment: exit $status, $(cat err)"
run SLURM_ARRAY_TASK_ID=010 SLURM_ARRAY_TASK_MIN=01 SLURM_ARRAY_TASK_MAX=010 \
  SLURM_ARRAY_TASK_COUNT=010
[ "$status" = 0 ] && asks 10/10 35 || fail "010 is ten: exit $status, $(cat err)"
run SLURM_ARRAY_TASK_ID=6 SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_MAX=18 SLURM_ARRAY_TASK_STEP=2
[ "$status" = 0 ] && asks 4/10 35 || fail "--array=0-18:2, task 6: exit $status, $(cat err)"
run SLURM_ARRAY_TASK_ID=4 SLURM_ARRAY_TASK_MIN=4 SLURM_ARRAY_TASK_MAX=4 SLURM_ARRAY_TASK_COUNT=1 \
  SLURM_ARRAY_JOB_ID=36 GA_IK_STUDY=35 GA_IK_PARTS=10
[ "$status" = 0 ] && asks 4/10 35 || fail "part 4 of study 35 again: exit $status, $(cat err)"
run GA_IK_LAB= SLURM_SUBMIT_DIR="$work/nowhere" PATH="$work/bin:$PATH"
[ "$status" = 0 ] && asks 3/10 35 || fail "ga_ik_lab on the PATH: exit $status, $(cat err)"

# Refused, each before the lab runs and without running what it holds.
hostile=(
  'SLURM_ARRAY_TASK_ID=SLURM_ARRAY_TASK_COUNT[$(touch pwned)]'
  'SLURM_ARRAY_TASK_MIN=PATH[$(touch pwned)]'
  'SLURM_ARRAY_TASK_COUNT=$(touch pwned)'
  'SLURM_CPUS_PER_TASK=1;touch pwned'
  'GA_IK_COUNT=1e3'
  'SLURM_ARRAY_TASK_ID='
  'SLURM_ARRAY_TASK_ID=-1'
  'SLURM_ARRAY_TASK_ID=99999999999'
  'SLURM_ARRAY_JOB_ID=../../tmp/x'
  'SLURM_ARRAY_JOB_ID=35 x'
  'SLURM_ARRAY_JOB_ID='
  'GA_IK_STUDY=../35'
  'SLURM_ARRAY_TASK_ID=11'
  'SLURM_ARRAY_TASK_ID=0'
  'GA_IK_PARTS=2'
  'GA_IK_PARTS=x'
  # --array=1,3,5: three tasks that are no range of step 1
  'SLURM_ARRAY_TASK_ID=5|SLURM_ARRAY_TASK_MAX=5|SLURM_ARRAY_TASK_COUNT=3'
  'SLURM_ARRAY_TASK_ID=4|SLURM_ARRAY_TASK_STEP=2|SLURM_ARRAY_TASK_MAX=19'
  'GA_IK_LAB=|SLURM_SUBMIT_DIR=/nowhere|PATH=/usr/bin:/bin'
)
# Each case's assignments, separated by '|'.
for setting in "${hostile[@]}"; do
  IFS='|' read -ra assignments <<<"$setting"
  run "${assignments[@]}"
  [ "$status" = 2 ] || fail "$setting: exit $status"
  [ ! -e asked ] || fail "$setting: the lab ran"
  [ ! -e pwned ] || fail "$setting: what the value holds ran"
  [ "$(wc -l <err)" = 1 ] && grep -q '^slurm_array.sh: ' err || fail "$setting: said: $(cat err)"
done
# Unset variables are refused too.
rm -f asked
set +e
env -i PATH="$PATH" GA_IK_LAB="$work/bin/ga_ik_lab" bash "$script" 2>err
status=$?
set -e
[ "$status" = 2 ] && [ ! -e asked ] || fail "no Slurm environment: exit $status"

[ "$failures" = 0 ] || exit 1
echo "the array script refused every hostile value and ran the plain ones"
