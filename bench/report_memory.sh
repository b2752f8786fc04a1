#!/usr/bin/env bash
# The memory report takes to join a study, per run and per improvement: the
# rows of a real study of 10,000 runs repeated under fresh seeds up to N
# runs (with their improvements, or without), joined by report at N and at
# N / 10; the difference of the two peaks (maximum resident set), over the
# runs between them, is what a run costs, the rest what any report costs.
#
# With sweep, the study is a sweep of four tails, as a cluster's array job
# makes it (docs/slurm_array.sh), N runs in all: 10,000 runs of each tail
# repeated up to N / 4.
#
#   bench/report_memory.sh [N] [improvements|rows] [BUILD_DIR] [runs|sweep]
#   (defaults: 1000000 improvements build runs)
set -euo pipefail
count=${1:-1000000}
kind=${2:-improvements}
build=${3:-build}
study=${4:-runs}
lab="$build/lab/ga_ik_lab"
[ -x "$lab" ] || { echo "no $lab: build in Release first" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $study in
  runs) "$lab" runs --count 10000 --jobs "$(nproc)" --csv "$work/base.csv" \
    --improvements "$work/base_improvements.csv" >/dev/null ;;
  sweep) "$lab" sweep --vary tail=1,3,5,9 --count 10000 --jobs "$(nproc)" --csv "$work/base.csv" \
    --improvements "$work/base_improvements.csv" >/dev/null ;;
  *) echo "study: runs or sweep, not $study" >&2; exit 2 ;;
esac

# The base rows as runs 1 to n: seed s is base run (s - 1) % 10000 + 1 (of
# each value, for a sweep, whose rows lead with the setting, the value and
# whether it is the baseline), and every row says it is of a study of n
# runs (a value's).
grow() {
  local n=$1 per=$1 seed=1 lead=1
  [ "$study" = sweep ] && per=$((n / 4)) seed=4 lead=3
  awk -F, -v OFS=, -v n="$per" -v col="$seed" 'NR == 1 { print; next }
    { v = col > 1 ? $2 : ""; base[v, ++rows[v]] = $0; if (rows[v] == 1) order[++values] = v }
    END { for (j = 1; j <= values; ++j) for (s = 1; s <= n; ++s) {
      $0 = base[order[j], (s - 1) % 10000 + 1]; $col = s; $(NF - 1) = n; print } }' \
    "$work/base.csv" >"$work/rows_$n.csv"
  [ "$kind" = improvements ] || return 0
  awk -F, -v OFS=, -v n="$per" -v col="$lead" 'NR == 1 { print; next }
    { v = col > 1 ? $2 : ""; k = $col; line[v, k, ++lines[v, k]] = $0
      if (!(v in seen)) { seen[v] = 1; order[++values] = v } }
    END { for (j = 1; j <= values; ++j) for (s = 1; s <= n; ++s) { v = order[j]; k = (s - 1) % 10000 + 1
      for (i = 1; i <= lines[v, k]; ++i) { $0 = line[v, k, i]; $col = s; print } } }' \
    "$work/base_improvements.csv" >"$work/improvements_$n.csv"
}

# "PEAK_KB CPU_SECONDS" of report over n runs.
peak() {
  local n=$1 files=("$work/rows_$1.csv")
  [ "$kind" = improvements ] && files+=("$work/improvements_$n.csv")
  /usr/bin/time -f '%M %U %S' "$lab" report "${files[@]}" 2>&1 >/dev/null | tail -1 |
    awk '{ printf "%d %.2f\n", $1, $2 + $3 }'
}

small=$((count / 10))
grow "$small"
grow "$count"
records=0
[ "$kind" = improvements ] && records=$(($(wc -l <"$work/improvements_$count.csv") - 1))
small_records=0
[ "$kind" = improvements ] && small_records=$(($(wc -l <"$work/improvements_$small.csv") - 1))
read -r small_kb small_cpu < <(peak "$small")
read -r kb cpu < <(peak "$count")
echo "report over $small runs ($small_records improvements): peak $small_kb KB, $small_cpu s of CPU"
echo "report over $count runs ($records improvements): peak $kb KB, $cpu s of CPU"
awk -v kb="$kb" -v skb="$small_kb" -v n="$count" -v sn="$small" -v r="$records" -v sr="$small_records" \
  'BEGIN { bytes = (kb - skb) * 1024 / (n - sn)
    printf "%.1f bytes a run", bytes
    if (r > 0) printf " with its improvements (%.1f a run): %.1f bytes a run and improvement", \
      (r - sr) / (n - sn), bytes / (1 + (r - sr) / (n - sn))
    printf "\n" }'
