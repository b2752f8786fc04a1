#!/usr/bin/env bash
# Wall-clock seconds of a batch of whole seeded runs, one process per run:
#   bench/batch.sh [COUNT] [PROGRAM]     (defaults: 200, build/bench/ga_ik_seeded)
# Runs seeds 1..COUNT with output to /dev/null and prints the elapsed time.
set -euo pipefail
count=${1:-200}
program=${2:-build/bench/ga_ik_seeded}
[ -x "$program" ] || { echo "no $program: build the project in Release first" >&2; exit 2; }
start=$(date +%s.%N)
for seed in $(seq 1 "$count"); do "$program" "$seed" </dev/null >/dev/null; done
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
