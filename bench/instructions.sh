#!/usr/bin/env bash
# Counts the instructions of one whole seeded run of ga_ik under callgrind,
# and those of the floor: a program that seeds the generator the same way and
# makes exactly as many rand() calls as the run, and nothing else.
#
#   bench/instructions.sh SEED [BUILD_DIR]     (default build dir: build)
set -euo pipefail
seed=${1:?usage: bench/instructions.sh SEED [BUILD_DIR]}
build=${2:-build}
for program in ga_ik_seeded rand_floor draw_count; do
  [ -x "$build/bench/$program" ] || { echo "no $build/bench/$program: build in Release first" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }

count() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" </dev/null >/dev/null 2>&1 || true
  awk '/^summary:/ { print $2 }' "$out"
  rm -f "$out"
}

draws=$("$build/bench/draw_count" "$seed")
total=$(count "$build/bench/ga_ik_seeded" "$seed")
floor=$(count "$build/bench/rand_floor" "$seed" "$draws")
awk -v t="$total" -v f="$floor" -v d="$draws" 'BEGIN {
  printf "rand() calls: %d\nga_ik: %d instructions\nfloor: %d instructions\nratio: %.3f\n", d, t, f, t / f
}'
