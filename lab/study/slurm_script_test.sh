#!/usr/bin/env bash
# docs/slurm_array.sh against hostile and careless environments, without a
# Slurm: a stand-in for the lab records what it was asked to run. Every
# value that is not a plain number or name is refused with one line and
# exit 2 before anything runs; nothing a value holds is ever run; numbers
# with leading zeros are decimal.
#
#   slurm_script_test.sh ARRAY_SCRIPT
set -euo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat >lab <<'STUB'
#!/bin/sh
printf '%s\n' "$@" >"$(dirname "$0")/asked"
STUB
chmod +x lab
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME=VALUE...: the script under the default environment with these
# changed; sets status and err.
run() {
  rm -f asked err pwned
  set +e
  env -i PATH="$PATH" GA_IK_LAB="$work/lab" SLURM_ARRAY_TASK_ID=3 SLURM_ARRAY_TASK_MIN=1 \
    SLURM_ARRAY_TASK_COUNT=10 SLURM_ARRAY_JOB_ID=35 SLURM_CPUS_PER_TASK=8 GA_IK_COUNT=500 \
    "$@" bash "$script" 2>err
  status=$?
  set -e
}

# Accepted: the plain environment, and numbers with leading zeros.
run
[ "$status" = 0 ] || fail "the plain environment: exit $status: $(cat err)"
grep -qx -- '--shard' asked && grep -qx '3/10' asked && grep -qx 'slice_35_3.csv' asked ||
  fail "the plain environment asked for: $(tr '\n' ' ' <asked)"
run SLURM_ARRAY_TASK_ID=010 SLURM_ARRAY_TASK_MIN=01 SLURM_ARRAY_TASK_COUNT=010
[ "$status" = 0 ] && grep -qx '10/10' asked || fail "010 is ten: exit $status, $(cat err)"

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
  'SLURM_ARRAY_TASK_ID=11'
  'SLURM_ARRAY_TASK_ID=0'
)
for setting in "${hostile[@]}"; do
  run "$setting"
  [ "$status" = 2 ] || fail "$setting: exit $status"
  [ ! -e asked ] || fail "$setting: the lab ran"
  [ ! -e pwned ] || fail "$setting: what the value holds ran"
  [ "$(wc -l <err)" = 1 ] && grep -q '^slurm_array.sh: ' err || fail "$setting: said: $(cat err)"
done
# Unset variables are refused too.
rm -f asked
set +e
env -i PATH="$PATH" GA_IK_LAB="$work/lab" bash "$script" 2>err
status=$?
set -e
[ "$status" = 2 ] && [ ! -e asked ] || fail "no Slurm environment: exit $status"

[ "$failures" = 0 ] || exit 1
echo "the array script refused every hostile value and ran the plain ones"
