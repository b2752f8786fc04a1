#!/usr/bin/env bash
# Whole-process timings of ga_ik_lab runs on one worker and on several:
# rounds of the two interleaved, each round's wall and CPU seconds (user and
# system, workers included), the medians with their spread, the ratio of
# the wall medians, and the machine's load while it ran.
#
#   bench/jobs_speedup.sh [COUNT] [JOBS] [ROUNDS] [BUILD_DIR]
#   (defaults: 3000 8 5 build)
set -euo pipefail
count=${1:-3000}
jobs=${2:-8}
rounds=${3:-5}
build=${4:-build}
lab="$build/lab/ga_ik_lab"
[ -x "$lab" ] || { echo "no $lab: build in Release first" >&2; exit 2; }

# "WALL CPU" of one run of the lab on J workers.
timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$lab" runs --count "$count" --jobs "$1" >/dev/null 2>&1; } 2>&1 |
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

# The median of the numbers on standard input; with "spread", their least
# and largest beside it.
median() {
  sort -g | awk -v spread="${1:-}" '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    if (spread) printf "%.2f (%.2f to %.2f)", m, v[1], v[NR]; else print m }'
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
one=() several=()
for ((r = 0; r < rounds; ++r)); do
  one+=("$(timed 1)")
  several+=("$(timed "$jobs")")
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{ print $c }'; }
echo "online cores: $(nproc); load average $load_before before, $load_after after"
echo "runs --count $count, $rounds rounds, jobs 1 and $jobs alternating; seconds, median (spread)"
echo "jobs 1:  wall $(column 1 "${one[@]}" | median spread), CPU $(column 2 "${one[@]}" | median spread)"
echo "jobs $jobs:  wall $(column 1 "${several[@]}" | median spread), CPU $(column 2 "${several[@]}" | median spread)"
m1=$(column 1 "${one[@]}" | median)
mj=$(column 1 "${several[@]}" | median)
awk -v a="$m1" -v b="$mj" 'BEGIN { printf "speed-up of the wall medians: %.2f\n", a / b }'
