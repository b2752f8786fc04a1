#!/usr/bin/env bash
# Wall-clock seconds of a batch of whole seeded runs, one process per run,
# beside the same batch of the rand-only floor (the same draws, nothing else):
#   bench/batch.sh [COUNT] [ROUNDS] [BUILD_DIR]     (defaults: 200, 7, build)
# Rounds alternate between the two batches; the medians and their ratio are
# printed.
set -euo pipefail
count=${1:-200}
rounds=${2:-7}
build=${3:-build}
for program in ga_ik_seeded rand_floor draw_count; do
  [ -x "$build/bench/$program" ] || { echo "no $build/bench/$program: build in Release first" >&2; exit 2; }
done
draws=()
for seed in $(seq 1 "$count"); do draws+=("$("$build/bench/draw_count" "$seed")"); done

elapsed() {  # elapsed seconds of the batch "$1"
  local start end
  start=$(date +%s.%N)
  if [ "$1" = ga_ik ]; then
    for seed in $(seq 1 "$count"); do "$build/bench/ga_ik_seeded" "$seed" </dev/null >/dev/null; done
  else
    for seed in $(seq 1 "$count"); do "$build/bench/rand_floor" "$seed" "${draws[seed - 1]}" || true; done
  fi
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

ga=() floor=()
for _ in $(seq 1 "$rounds"); do
  ga+=("$(elapsed ga_ik)")
  floor+=("$(elapsed floor)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
g=$(median "${ga[@]}")
f=$(median "${floor[@]}")
awk -v g="$g" -v f="$f" -v n="$count" -v r="$rounds" 'BEGIN {
  printf "%d runs, median of %d rounds: ga_ik %.3f s, floor %.3f s, ratio %.2f\n", n, r, g, f, g / f
}'
