#!/usr/bin/env bash
# Whole-process timings of ga_ik_lab runs on one worker and on several:
# rounds of the two interleaved, the median of each, and their ratio.
#
#   bench/jobs_speedup.sh [BUILD_DIR] [COUNT] [JOBS] [ROUNDS]
#   (defaults: build 3000 8 5)
set -euo pipefail
build=${1:-build}
count=${2:-3000}
jobs=${3:-8}
rounds=${4:-5}
lab="$build/lab/ga_ik_lab"
[ -x "$lab" ] || { echo "no $lab: build in Release first" >&2; exit 2; }

seconds() {
  local start end
  start=$(date +%s.%N)
  "$lab" runs --count "$count" --jobs "$1" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one=() several=()
for ((r = 0; r < rounds; ++r)); do
  one+=("$(seconds 1)")
  several+=("$(seconds "$jobs")")
done
m1=$(printf '%s\n' "${one[@]}" | median)
mj=$(printf '%s\n' "${several[@]}" | median)
echo "online cores: $(nproc); runs --count $count, $rounds rounds"
printf 'jobs 1: median %.2f s\njobs %s: median %.2f s\nspeed-up: %.2f\n' "$m1" "$jobs" "$mj" \
  "$(echo "$m1 / $mj" | bc -l)"
