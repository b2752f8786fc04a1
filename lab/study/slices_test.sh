#!/usr/bin/env bash
# A study cut into slices, three ways, gives back the whole study's table
# through report: --shard 1/5 to 5/5, seed ranges, and GNU parallel over two
# ssh logins to an sshd of the test's own on 127.0.0.1. The sshd listens on
# two free ports with keys made here and is stopped by its PID; nothing is
# left running. Without parallel, sshd or rsync the test skips (exit 77),
# saying why; under CI (CI set) it fails instead.
#
#   slices_test.sh LAB
set -euo pipefail
lab=$(realpath "$1")
work=$(mktemp -d)
sshd_pid=""
cleanup() {
  if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# 20,000 runs: four values of 5,000 seeds, unsolved runs among them.
study=(sweep --vary tail=1,3,5,9 --max-generations 300)
count=5000
part=$((count / 4))
starts=(1 $((1 + part)) $((1 + 2 * part)) $((1 + 3 * part)))
"$lab" "${study[@]}" --count "$count" --csv whole.csv >whole.txt

same() {  # same NAME FILE...: report over the files gives the whole table and rows
  "$lab" report --csv "$1.csv" "${@:2}" >"$1.txt"
  if ! cmp -s whole.txt "$1.txt"; then
    echo "$1: report differs from the whole study's table"; diff whole.txt "$1.txt" | head; exit 1
  fi
  # The rows, seconds aside, in the order one command writes them.
  if ! cmp -s <(cut -d, -f1-9,11- whole.csv) <(cut -d, -f1-9,11- "$1.csv"); then
    echo "$1: the merged rows differ from the whole study's"; exit 1
  fi
  echo "$1: the same table and rows as one command"
}

for k in 1 2 3 4 5; do
  "$lab" "${study[@]}" --count "$count" --shard "$k/5" --csv "shard$k.csv" \
    --improvements "improvements$k.csv" >/dev/null
done
same shards shard5.csv improvements2.csv shard2.csv shard4.csv improvements4.csv \
  improvements1.csv shard1.csv shard3.csv improvements5.csv improvements3.csv

for seed in "${starts[@]}"; do
  "$lab" "${study[@]}" --count "$part" --seed "$seed" --csv "range$seed.csv" \
    --improvements "improved$seed.csv" >/dev/null
done
cat "range${starts[2]}.csv" "range${starts[0]}.csv" "range${starts[3]}.csv" \
  "range${starts[1]}.csv" >ranges.csv
cat "improved${starts[1]}.csv" "improved${starts[3]}.csv" "improved${starts[0]}.csv" \
  "improved${starts[2]}.csv" >improved.csv
same ranges - improved.csv <ranges.csv

missing=()
for program in parallel /usr/sbin/sshd ssh ssh-keygen rsync; do
  command -v "$program" >/dev/null || missing+=("$program")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "GNU parallel over ssh skipped: ${missing[*]} not installed (Debian: parallel openssh-server rsync)"
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi

# An sshd of the test's own: 127.0.0.1 only, two free ports, a host key and
# a login key made for it.
mkdir ssh local remote
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port1=$(free_port)
port2=$(free_port)
while [ "$port2" = "$port1" ]; do port2=$(free_port); done
ssh-keygen -q -t ed25519 -N '' -f ssh/host_key
ssh-keygen -q -t ed25519 -N '' -f ssh/id
cp ssh/id.pub ssh/authorized_keys
user=$(id -un)
cat >ssh/sshd_config <<CONFIG
ListenAddress 127.0.0.1
Port $port1
Port $port2
HostKey $work/ssh/host_key
AuthorizedKeysFile $work/ssh/authorized_keys
PidFile $work/ssh/sshd.pid
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
AllowUsers $user
CONFIG
for port in "$port1" "$port2"; do
  echo "[127.0.0.1]:$port $(cat ssh/host_key.pub)" >>ssh/known_hosts
done
cat >ssh/config <<CONFIG
Host h1
  HostName 127.0.0.1
  Port $port1
Host h2
  HostName 127.0.0.1
  Port $port2
Host *
  User $user
  IdentityFile $work/ssh/id
  IdentitiesOnly yes
  UserKnownHostsFile $work/ssh/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
CONFIG
[ "$(id -u)" = 0 ] && mkdir -p /run/sshd
/usr/sbin/sshd -f ssh/sshd_config -E "$work/ssh/sshd.log"
for _ in $(seq 50); do [ -s ssh/sshd.pid ] && break; sleep 0.1; done
sshd_pid=$(cat ssh/sshd.pid)
for host in h1 h2; do
  ssh -F ssh/config "$host" true || { echo "cannot log in to $host"; cat ssh/sshd.log; exit 1; }
done

# The README's command for many machines: the binary sent to each login,
# the slices run there, their CSV files brought back.
cp "$lab" local/ga_ik_lab
(cd local && parallel --will-cite --ssh "ssh -F $work/ssh/config" --sshlogin 2/h1,2/h2 \
  --basefile ga_ik_lab --workdir "$work/remote" --return 'slice{}.csv' \
  --return 'improved{}.csv' --cleanup \
  ./ga_ik_lab "${study[@]}" --count "$part" --seed {} --jobs 1 --csv 'slice{}.csv' \
  --improvements 'improved{}.csv' \
  ::: "${starts[@]}" >/dev/null)
if [ -d remote ] && [ -n "$(ls -A remote)" ]; then echo "files left on the logins: $(ls -A remote)"; exit 1; fi
same parallel local/slice*.csv local/improved*.csv

kill "$sshd_pid"
for _ in $(seq 50); do kill -0 "$sshd_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$sshd_pid" 2>/dev/null; then echo "sshd $sshd_pid did not stop"; exit 1; fi
sshd_pid=""
echo "sshd stopped"
