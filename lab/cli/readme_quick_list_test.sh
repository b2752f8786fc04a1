#!/usr/bin/env bash
# The README's first list of the lab's commands, run verbatim and in order
# where a new user would run it, beside a build folder: each command must
# succeed and write every file it names.
#   readme_quick_list_test.sh README GA_IK_LAB
set -euo pipefail
readme=$1
lab=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/lab"
ln -s "$lab" "$work/build/lab/ga_ik_lab"

# The first sh block under "## The lab".
awk '/^## The lab/ { inside = 1 } inside && /^```sh/ { block = 1; next }
  block && /^```/ { exit } block { print }' "$readme" >"$work/list.sh"
[ -s "$work/list.sh" ] || { echo "no list of commands under '## The lab'"; exit 1; }

cd "$work"
status=0
while IFS= read -r command; do
  if ! bash -c "$command" >/dev/null 2>"$work/stderr"; then
    echo "failed: $command"
    cat "$work/stderr"
    status=1
    continue
  fi
  for file in $(grep -oE -- '--(csv|svg|html|improvements) [^ ]+' <<<"$command" | cut -d' ' -f2); do
    [ -s "$file" ] || { echo "$command: wrote no $file"; status=1; }
  done
done <"$work/list.sh"
echo "$(wc -l <"$work/list.sh") commands"
exit "$status"
