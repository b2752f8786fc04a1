#!/usr/bin/env bash
# Counts the instructions of one whole seeded run under callgrind and prints
# them beside the floor: the self cost of the C library, the maths library and
# the loader (rand, sin, cos, sqrt, stdio, start-up), leaving out pow and the
# memcpy / memmove / memset / malloc family, which the program has no need of.
#
#   bench/instructions.sh SEED [BUILD_DIR]     (default build dir: build)
set -euo pipefail
seed=${1:?usage: bench/instructions.sh SEED [BUILD_DIR]}
build=${2:-build}
program="$build/bench/ga_ik_seeded"
[ -x "$program" ] || { echo "no $program: build the project in Release first" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out" "$program" "$seed" </dev/null >/dev/null 2>&1

# Self cost per function from the raw profile: a cost line belongs to the
# current fn, except the line right after calls=, which is a callee's cost.
awk '
  function define(kind, text,   id, name) {
    id = text; sub(/\).*/, "", id); sub(/^\(/, "", id)
    name = text; if (sub(/^\([0-9]+\) /, "", name)) names[kind, id] = name
    return names[kind, id]
  }
  /^ob=/  { object = define("ob", substr($0, 4)); next }
  /^cob=/ { define("ob", substr($0, 5)); next }
  /^fn=/  { function_name = define("fn", substr($0, 4)); owner = object; next }
  /^cfn=/ { define("fn", substr($0, 5)); next }
  /^calls=/ { callee_cost = 1; next }
  /^[0-9+*-]/ {
    if (callee_cost) { callee_cost = 0; next }
    total += $2
    if (owner ~ /\/(libc|libm)\.so|\/ld-linux/ &&
        function_name !~ /pow|memcpy|memmove|memset|malloc|free/) floor += $2
    next
  }
  END {
    printf "instructions: %d\nfloor (libc, libm, loader): %d\nratio: %.3f\n", total, floor, total / floor
  }
' "$out"
