#!/usr/bin/env bash
# Whole seeded runs of ga_ik, one process per run, beside the same batch of
# the rand-only floor (the same draws, nothing else), in alternating rounds:
# each batch's wall and CPU seconds (user and system), their medians with
# their spread, and the ratios of the medians.
#   bench/batch.sh [COUNT] [ROUNDS] [BUILD_DIR]     (defaults: 200, 7, build)
set -euo pipefail
count=${1:-200}
rounds=${2:-7}
build=${3:-build}
for program in ga_ik_seeded rand_floor draw_count; do
  [ -x "$build/bench/$program" ] || { echo "no $build/bench/$program: build in Release first" >&2; exit 2; }
done
draws=()
for seed in $(seq 1 "$count"); do draws+=("$("$build/bench/draw_count" "$seed")"); done

batch() {  # the batch "$1", one process a seed
  if [ "$1" = ga_ik ]; then
    for seed in $(seq 1 "$count"); do "$build/bench/ga_ik_seeded" "$seed" </dev/null >/dev/null; done
  else
    for seed in $(seq 1 "$count"); do "$build/bench/rand_floor" "$seed" "${draws[seed - 1]}" || true; done
  fi
}

timed() {  # "WALL CPU" of the batch "$1"
  local TIMEFORMAT='%R %U %S'
  { time batch "$1" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

# The median of the numbers on standard input; with "spread", their least
# and largest beside it.
median() {
  sort -g | awk -v spread="${1:-}" '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    if (spread) printf "%.3f (%.3f to %.3f)", m, v[1], v[NR]; else print m }'
}
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{ print $c }'; }

ga=() floor=()
for _ in $(seq 1 "$rounds"); do
  ga+=("$(timed ga_ik)")
  floor+=("$(timed floor)")
done
echo "$count runs, $rounds rounds alternating; seconds, median (spread); load average $(cut -d' ' -f1 /proc/loadavg)"
echo "ga_ik: wall $(column 1 "${ga[@]}" | median spread), CPU $(column 2 "${ga[@]}" | median spread)"
echo "floor: wall $(column 1 "${floor[@]}" | median spread), CPU $(column 2 "${floor[@]}" | median spread)"
awk -v gw="$(column 1 "${ga[@]}" | median)" -v fw="$(column 1 "${floor[@]}" | median)" \
  -v gc="$(column 2 "${ga[@]}" | median)" -v fc="$(column 2 "${floor[@]}" | median)" \
  'BEGIN { printf "ratio of the medians: wall %.2f, CPU %.2f\n", gw / fw, gc / fc }'
