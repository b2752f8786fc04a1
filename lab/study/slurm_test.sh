#!/usr/bin/env bash
# The README's Slurm array job, docs/slurm_array.sh, submitted as it stands
# to a Slurm of the test's own: munged, slurmctld and two slurmd nodes
# started here, each node in a network namespace of its own, the two joined
# by a pair of virtual Ethernet links (no other network), with their key,
# socket, configuration, state, spool, logs and PID files in a temporary
# directory. A smaller study goes through the script's environment, with
# the script's own requests of cores, memory and time. Every task must end
# COMPLETED with exit code 0:0, both nodes must have run tasks, and report
# over the slices must give the table and rows of the one command (seconds
# aside). Then a task is cancelled as it runs: report must name its part
# and join nothing, and the part computed again in place must make the
# study whole. Every daemon is stopped by its PID, also on failure, and
# nothing of the run is left. Without the packages, root or namespaces the
# test skips (exit 77), saying why; under CI (CI set) it fails instead.
#
#   slurm_test.sh LAB ARRAY_SCRIPT
set -euo pipefail

skip() {
  echo "Slurm test skipped: $*"
  [ -n "${CI:-}" ] && exit 1
  exit 77
}

if [ -z "${GA_IK_SLURM_NAMESPACE:-}" ]; then
  missing=()
  for program in munged slurmctld slurmd sbatch squeue sinfo scontrol scancel unshare nsenter ip; do
    command -v "$program" >/dev/null || missing+=("$program")
  done
  [ ${#missing[@]} -gt 0 ] &&
    skip "${missing[*]} not installed (Debian: slurmctld slurmd slurm-client munge iproute2)"
  [ "$(id -u)" = 0 ] || skip "the daemons run as root here"
  unshare --net --pid --fork --mount-proc true 2>/dev/null ||
    skip "no network and process namespaces (unshare --net --pid)"
  # The temporary directory is made out here, with a watcher in a session
  # of its own that removes it once this process (unshare, after the exec)
  # is gone: a test killed outright (a ctest timeout) kills every process
  # in its namespace, its cleanup among them, but leaves no munge key behind.
  work=$(mktemp -d)
  chmod 0711 "$work"
  setsid sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; rm -rf "$2"' watcher $$ "$work" \
    </dev/null >/dev/null 2>&1 &
  # The same script again, in a network namespace with only its loopback
  # and a process namespace whose every process ends when the script does.
  GA_IK_SLURM_NAMESPACE=1 GA_IK_SLURM_WORK=$work exec unshare --net --pid --fork --mount-proc \
    bash "$0" "$@"
fi

lab=$(realpath "$1")
array_script=$(realpath "$2")
ip link set lo up

work=$GA_IK_SLURM_WORK
pids=()
# Whether a process has ended: gone, or a zombie its parent (this script)
# has not reaped yet.
ended() { [ ! -e "/proc/$1" ] || grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }
# Stops every daemon by its PID: TERM, then KILL after 5 s; reaps them.
stop_daemons() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do ended "$pid" && break; sleep 0.1; done
    ended "$pid" || { echo "daemon $pid did not stop: killed"; kill -9 "$pid" 2>/dev/null || true; }
    wait "$pid" 2>/dev/null || true
  done
  pids=()
}
cleanup() {
  local status=$?
  stop_daemons
  if [ "$status" != 0 ] && [ "$status" != 77 ]; then
    for log in "$work"/log/*.log; do
      if [ -f "$log" ]; then echo "--- $log"; tail -20 "$log"; fi
    done
  fi
  # A job step may still be writing its log as it ends.
  for _ in $(seq 20); do pgrep -f "$work" >/dev/null || break; sleep 0.1; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
deadline=$((SECONDS + 300))
in_time() { [ "$SECONDS" -lt "$deadline" ] || { echo "past the test's deadline"; exit 1; }; }
mkdir -p "$work"/{munge,state,spool,log,run,job}
chmod 0711 "$work/munge"

# munge: a key and a socket of its own.
dd if=/dev/urandom of="$work/munge/key" bs=1024 count=1 status=none
chmod 0400 "$work/munge/key"
socket="$work/munge/socket"
munged --foreground --force --key-file="$work/munge/key" --socket="$socket" \
  --pid-file="$work/run/munged.pid" --log-file="$work/log/munged.log" \
  --seed-file="$work/munge/seed" >>"$work/log/munged.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || skip "munged did not start: $(tail -3 "$work/log/munged.log" 2>/dev/null)"

# The second node's network: a namespace held by a process of its own,
# joined to this one by a veth pair, 10.77.0.1 here and 10.77.0.2 there.
unshare --net sleep infinity &
holder=$!
pids+=("$holder")
for _ in $(seq 50); do
  [ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ] && break
  sleep 0.1
done
there() { nsenter --net="/proc/$holder/ns/net" "$@"; }
ip link add ga_ik0 type veth peer name ga_ik1 || skip "no veth links in this kernel"
ip link set ga_ik1 netns "$holder"
ip addr add 10.77.0.1/24 dev ga_ik0
ip link set ga_ik0 up
there ip link set lo up
there ip addr add 10.77.0.2/24 dev ga_ik1
there ip link set ga_ik1 up

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("10.77.0.1", 0)); print(s.getsockname()[1])'
}
ctld_port=$(free_port)
slurmd_port=$(free_port)
# Two nodes of 8 cores: one task at a time on each, with the script's own
# request of 8 cores, however many this machine has (slurmd takes the
# configuration's word), and memory for it.
cat >"$work/slurm.conf" <<CONFIG
ClusterName=ga_ik_test
SlurmctldHost=localhost(10.77.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$work/log/jobs.txt
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
NodeName=node1 NodeAddr=10.77.0.1 CPUs=8 RealMemory=1024 State=UNKNOWN
NodeName=node2 NodeAddr=10.77.0.2 CPUs=8 RealMemory=1024 State=UNKNOWN
PartitionName=test Nodes=node1,node2 Default=YES MaxTime=INFINITE State=UP
CONFIG
sed -i "s|^SlurmdPidFile=.*|SlurmdPidFile=$work/run/slurmd_%n.pid|; s|^SlurmdLogFile=.*|SlurmdLogFile=$work/log/slurmd_%n.log|; s|^SlurmdSpoolDir=.*|SlurmdSpoolDir=$work/spool/%n|" \
  "$work/slurm.conf"
mkdir -p "$work/spool/node1" "$work/spool/node2"
export SLURM_CONF="$work/slurm.conf"
slurmctld -D -f "$SLURM_CONF" >>"$work/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N node1 -f "$SLURM_CONF" >>"$work/log/slurmd_node1.out" 2>&1 &
pids+=($!)
# nsenter becomes slurmd: the PID is the daemon's.
nsenter --net="/proc/$holder/ns/net" slurmd -D -N node2 -f "$SLURM_CONF" \
  >>"$work/log/slurmd_node2.out" 2>&1 &
pids+=($!)
started=$SECONDS
until [ "$(timeout 5 sinfo -h -N -t idle -o %N 2>/dev/null | sort -u | wc -l)" = 2 ]; do
  [ $((SECONDS - started)) -lt 30 ] || skip "the two nodes did not become idle in 30 s"
  sleep 0.5
done
echo "Slurm up with two nodes in $((SECONDS - started)) s"

# The study: four tails of 500 seeds, in four tasks numbered from 0, as
# the script's environment asks for it.
count=500
study=(sweep --vary tail=1,3,5,9 --count "$count")
cd "$work/job"
"$lab" "${study[@]}" --csv whole.csv >whole.txt
submitted=$SECONDS
job=$(GA_IK_LAB="$lab" GA_IK_COUNT=$count timeout 10 sbatch --parsable --array=0-3 \
  -D "$work/job" "$array_script")
job=${job%%;*}
while [ -n "$(timeout 5 squeue -h -j "$job" -o %i 2>/dev/null)" ]; do in_time; sleep 0.5; done
echo "array job $job ended in $((SECONDS - submitted)) s"

# Each task's end as the job completion log says it.
for task in 0 1 2 3; do
  line=$(grep " Name=ga_ik_sweep " "$work/log/jobs.txt" |
    grep " ArrayJobId=$job ArrayTaskId=$task " || true)
  if ! grep -q 'JobState=COMPLETED' <<<"$line" || ! grep -q ' ExitCode=0:0' <<<"$line"; then
    echo "task $task did not end COMPLETED 0:0: ${line:-no record}"
    cat "$work/log/jobs.txt"
    for log in slice_*.log; do echo "--- $log"; cat "$log"; done
    exit 1
  fi
done
echo "tasks 0 to 3: COMPLETED 0:0"
for node in node1 node2; do
  if ! grep " ArrayJobId=$job " "$work/log/jobs.txt" | grep -q " NodeList=$node "; then
    echo "no task ran on $node"
    grep " ArrayJobId=$job " "$work/log/jobs.txt"
    exit 1
  fi
done
echo "both nodes ran tasks"

"$lab" report --csv joined.csv slice_"${job}"_*.csv improvements_"${job}"_*.csv >joined.txt
if ! cmp -s whole.txt joined.txt; then
  echo "report over the slices differs from the one command's table"
  diff whole.txt joined.txt | head
  exit 1
fi
if ! cmp -s <(cut -d, -f1-9,11- whole.csv) <(cut -d, -f1-9,11- joined.csv); then
  echo "the slices' rows differ from the one command's"
  exit 1
fi
echo "report over the slices: the same table and $(($(wc -l <joined.csv) - 1)) rows as one command"

# The study again, with one task cancelled before it could run (held,
# cancelled, released), as when it died with its node: its slice is
# missing, report names the part with its seeds and joins nothing.
# Computed again in place, under the study's name and its number of parts,
# the study is whole once more.
lost=$(GA_IK_LAB="$lab" GA_IK_COUNT=$count timeout 10 sbatch --parsable --hold --array=0-3 \
  -D "$work/job" "$array_script")
lost=${lost%%;*}
timeout 10 scancel "${lost}_1"
# Cancelled while held, the task leaves the array's pending ones.
held=$(timeout 5 scontrol show job "$lost" | grep -o 'ArrayTaskId=[0-9,-]*' || true)
timeout 10 scontrol release "$lost"
while [ -n "$(timeout 5 squeue -h -j "$lost" -o %i 2>/dev/null)" ]; do in_time; sleep 0.5; done
# A task cancelled before it ran leaves no completion record.
states=$(grep " ArrayJobId=$lost " "$work/log/jobs.txt" |
  sed -n 's/.*JobState=\([A-Z]*\) .*ArrayTaskId=\([0-9]*\) .*/\2 \1/p' | sort | tr '\n' ' ')
if [ "$held" != ArrayTaskId=0,2-3 ] || [ "$states" != "0 COMPLETED 2 COMPLETED 3 COMPLETED " ]; then
  echo "the study with task 1 cancelled ended otherwise: held ${held:-none}, then ${states:-nothing}"
  exit 1
fi
if [ -e "slice_${lost}_2.csv" ] || ls -A | grep -q '^\.ga_ik_lab'; then
  echo "the cancelled part left a slice or a pending file: $(ls -A)"
  exit 1
fi
if "$lab" report slice_"${lost}"_*.csv improvements_"${lost}"_*.csv >lost.txt 2>lost.err; then
  echo "report joined a study that lacks its part 2"
  exit 1
fi
if ! grep -q "part 2 of 4 missing: seeds 126-250" lost.err; then
  echo "report without part 2 said: $(cat lost.err)"
  exit 1
fi
job=$lost
again=$(GA_IK_LAB="$lab" GA_IK_COUNT=$count GA_IK_STUDY=$job GA_IK_PARTS=4 timeout 10 sbatch \
  --parsable --array=2 -D "$work/job" "$array_script")
again=${again%%;*}
while [ -n "$(timeout 5 squeue -h -j "$again" -o %i 2>/dev/null)" ]; do in_time; sleep 0.5; done
"$lab" report --csv rejoined.csv slice_"${job}"_*.csv improvements_"${job}"_*.csv >rejoined.txt
if ! cmp -s whole.txt rejoined.txt ||
  ! cmp -s <(cut -d, -f1-9,11- whole.csv) <(cut -d, -f1-9,11- rejoined.csv); then
  echo "part 2 computed again does not give the one command's table and rows"
  cat "slice_${job}_2.log" 2>/dev/null || true
  exit 1
fi
echo "part 2 lost: report named it; computed again, the study is whole"

# Stopped by their PIDs; none of them, nor a job step, is left.
stop_daemons
for _ in $(seq 20); do pgrep -f "$work" >/dev/null || break; sleep 0.1; done
if pgrep -f "$work" >/dev/null; then echo "left running: $(pgrep -af "$work")"; exit 1; fi
echo "the daemons stopped; nothing left running"
