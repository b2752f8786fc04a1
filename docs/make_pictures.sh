#!/usr/bin/env bash
# Remakes every picture the README and docs/statistics.md show, each from
# the command they quote beside it, and says which changed.
#   docs/make_pictures.sh [BUILD_DIR]   (default: build, built in Release)
set -euo pipefail
cd "$(dirname "$0")/.."
lab="${1:-build}/lab/ga_ik_lab"
[ -x "$lab" ] || { echo "no $lab: build first (see the README)" >&2; exit 2; }

# PICTURE  COMMAND (without --svg)
pictures=(
  "runs.svg|runs --count 200 --seed 1"
  "trace.svg|trace --seed 2"
  "compare.svg|compare --count 100 --seed 1"
  "compare_column.svg|compare --count 200 --figure column"
  "runs_slide.svg|runs --count 200 --figure slide"
  "sweep.svg|sweep --vary mutation=1/100,2/100,3/100,5/100,10/100 --count 1000 --baseline 2/100"
  "population_budgets.svg|sweep --vary population=4,6,10,20,50 --count 1000 --max-evaluations 20000 --baseline 10 --panel budgets"
  "views_targets.svg|compare --count 1000 --seed 1 --panel targets"
  "views_budgets.svg|compare --count 1000 --seed 1 --panel budgets"
)
for entry in "${pictures[@]}"; do
  picture=${entry%%|*}
  read -r -a command <<<"${entry#*|}"
  before=$(cksum <"docs/$picture" 2>/dev/null || true)
  "$lab" "${command[@]}" --svg "docs/$picture" >/dev/null 2>&1
  [ "$(cksum <"docs/$picture")" = "$before" ] && state=same || state=changed
  printf '%-24s %-8s %s\n' "$picture" "$state" "${command[*]}"
done
