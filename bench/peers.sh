#!/usr/bin/env bash
# The lab beside a peer on the same genetic algorithm and seeds: rounds that
# alternate ga_ik_lab runs --jobs 1 and the DEAP version
# (bench/peers/deap_ga.py), each round's evaluations per CPU-second, with
# the medians and their spread, and each side's median evaluations to a
# solution, which say that the two runs alike. DEAP is Debian's
# python3-deap; where it is not installed the script says so and times the
# lab alone.
#
#   bench/peers.sh [COUNT] [ROUNDS] [BUILD_DIR]   (defaults: 200 3 build)
set -euo pipefail
count=${1:-200}
rounds=${2:-3}
build=${3:-build}
lab="$build/lab/ga_ik_lab"
here=$(dirname "$0")
[ -x "$lab" ] || { echo "no $lab: build in Release first" >&2; exit 2; }
python=/usr/bin/python3
deap=yes
"$python" -c 'import deap' 2>/dev/null || {
  deap=
  echo "DEAP skipped: $python cannot import deap (Debian: python3-deap)"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "EVALUATIONS_PER_CPU_SECOND MEDIAN_EVALUATIONS" of one round of the lab.
lab_round() {
  local TIMEFORMAT='%U %S'
  local cpu
  cpu=$({ time "$lab" runs --count "$count" --seed 1 --jobs 1 --csv "$work/runs.csv" >/dev/null; } 2>&1)
  awk -F, -v cpu="$cpu" 'NR == 1 { next } { e += $4; if ($2 == 1) solved[++n] = $4 }
    END { split(cpu, t, " "); m = 0
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (solved[j] < solved[i]) {
        x = solved[i]; solved[i] = solved[j]; solved[j] = x }
      m = n % 2 ? solved[(n + 1) / 2] : (solved[n / 2] + solved[n / 2 + 1]) / 2
      printf "%.0f %s\n", e / (t[1] + t[2]), m }' "$work/runs.csv"
}
deap_round() {
  "$python" "$here/peers/deap_ga.py" 1 "$count" | awk '{ printf "%.0f %s\n", $1 / $2, $3 }'
}
median() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.0f (%.0f to %.0f)", m, v[1], v[NR] }'
}
labs=() peers=()
for ((r = 0; r < rounds; ++r)); do
  labs+=("$(lab_round)")
  [ -n "$deap" ] && peers+=("$(deap_round)")
done
echo "seeds 1 to $count, $rounds rounds; load average $(cut -d' ' -f1 /proc/loadavg)"
printf 'ga_ik_lab: %s evaluations per CPU-second, median evaluations to a solution %s\n' \
  "$(printf '%s\n' "${labs[@]}" | awk '{ print $1 }' | median)" "$(awk '{ print $2 }' <<<"${labs[0]}")"
[ -n "$deap" ] && printf 'DEAP:      %s evaluations per CPU-second, median evaluations to a solution %s\n' \
  "$(printf '%s\n' "${peers[@]}" | awk '{ print $1 }' | median)" "$(awk '{ print $2 }' <<<"${peers[0]}")"
exit 0
