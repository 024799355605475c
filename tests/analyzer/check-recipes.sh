#!/usr/bin/env bash
# Runs a batch recipe of vorlund-meter/README.md as written, on a catalogue
# made here, and checks that its workers took every file exactly once, left
# no torn line, and that their results summarise as one run over the whole
# catalogue does.
#
#   check-recipes.sh README METER parallel-one-machine|parallel-ssh|slurm-array
#
# The recipe's lines that set a variable (N=4) are replaced by this script's
# own values, and `vorlund-meter` by METER. parallel-ssh starts an sshd of its
# own on 127.0.0.1 (a free port, keys in a temporary folder) and logs in to it
# as two hosts; slurm-array starts munged, slurmctld and slurmd (one node, this
# machine, SLURM_CONF in a temporary folder), waits for the array job, and
# ends every daemon it started, by its pid, whatever happens.
set -euo pipefail
readme=$1
meter=$2
recipe=$3

work=$(mktemp -d /tmp/vorlund-recipe-XXXXXX)
daemons=()
cleanup() {
  local pid
  for pid in "${daemons[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${daemons[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-recipes: $recipe: $*" >&2
  exit 1
}

# Waits for a condition, polling, for at most `limit` seconds.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The recipe: the sh block after its marker.
block=$(awk -v marker="<!-- recipe: $recipe -->" '
  $0 == marker { found = 1; next }
  found && /^```sh$/ { inside = 1; next }
  inside && /^```$/ { exit }
  inside { print }' "$readme")
[ -n "$block" ] || fail "no such recipe in $readme"
script=$(printf '%s\n' "$block" | grep -Ev '^[A-Z_]+=' | sed "s|vorlund-meter|$meter|g")

# The catalogue: short files at many levels, each listed by its path, one of
# them listed twice, and a missing one.
mkdir -p "$work/audio"
for i in $(seq 0 23); do
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=997:duration=0.5" -ac 2 -ar 48000 \
    -af "volume=$((i - 30))dB" "$work/audio/take-$i.wav"
done
{
  for i in $(seq 0 23); do echo "$work/audio/take-$i.wav"; done
  echo "$work/audio/take-3.wav"
  echo "$work/audio/missing.wav"
} >"$work/catalogue.txt"

cd "$work"
set +e
"$meter" --files-from catalogue.txt --quiet >single.txt 2>single.err
single_status=$?
set -e
[ "$single_status" -eq 2 ] || fail "one run over the catalogue exited with $single_status, not 2"
grep -q "^  26 files" single.txt || fail "one run did not count 26 files: $(cat single.txt)"

run_recipe() {
  set +e
  bash -c "$1" >>recipe.out 2>>recipe.err
  set -e
}

case "$recipe" in
  parallel-one-machine)
    export N=4
    run_recipe "$script"
    ;;

  parallel-ssh)
    export N=2
    mkdir -p ssh
    ssh-keygen -q -t ed25519 -N '' -f ssh/host_key
    ssh-keygen -q -t ed25519 -N '' -f ssh/client_key
    cp ssh/client_key.pub ssh/authorized_keys
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat >ssh/sshd_config <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $work/ssh/host_key
AuthorizedKeysFile $work/ssh/authorized_keys
PidFile $work/ssh/sshd.pid
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
EOF
    mkdir -p /run/sshd
    /usr/sbin/sshd -D -e -f "$work/ssh/sshd_config" 2>ssh/sshd.log &
    daemons+=($!)
    login="ssh -p $port -i $work/ssh/client_key -o BatchMode=yes -o StrictHostKeyChecking=no"
    login+=" -o UserKnownHostsFile=$work/ssh/known_hosts $(id -un)@127.0.0.1"
    ssh_works() { $login true 2>/dev/null; }
    wait_for 30 ssh_works || fail "the sshd on 127.0.0.1:$port took no login: $(cat ssh/sshd.log)"
    # Two hosts, both this machine through the sshd.
    export HOSTS="$login,$login"
    run_recipe "$script"
    grep -q "Accepted publickey" ssh/sshd.log || fail "the workers did not log in through ssh"
    ;;

  slurm-array)
    export N=4
    mkdir -p slurm/munge slurm/state slurm/spool slurm/log
    mungekey --create --keyfile=slurm/munge/munge.key --force
    chmod 600 slurm/munge/munge.key
    munged -F -f --socket="$work/slurm/munge/socket" --key-file="$work/slurm/munge/munge.key" \
      --log-file="$work/slurm/log/munged.log" --pid-file="$work/slurm/munge/munged.pid" \
      --seed-file="$work/slurm/munge/seed" 2>slurm/log/munged.err &
    daemons+=($!)
    wait_for 30 test -S slurm/munge/socket || fail "munged did not start: $(cat slurm/log/munged.err)"

    free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
    node=$(hostname)
    cat >slurm/slurm.conf <<EOF
ClusterName=vorlundrecipe
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/slurm/munge/socket
CredType=cred/munge
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/log/slurmctld.log
SlurmdLogFile=$work/slurm/log/slurmd.log
PlugStackConfig=$work/slurm/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=recipe Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
    touch slurm/plugstack.conf
    export SLURM_CONF=$work/slurm/slurm.conf
    slurmctld -D -i 2>slurm/log/slurmctld.err &
    daemons+=($!)
    slurmd -D 2>slurm/log/slurmd.err &
    daemons+=($!)
    node_idle() { sinfo -h -o %T 2>/dev/null | grep -q '^idle'; }
    wait_for 60 node_idle || fail "the node did not come up: $(tail -5 slurm/log/*.log slurm/log/*.err)"

    # The submission, then (after the recipe's comment) what follows the job.
    submit=$(printf '%s\n' "$script" | sed '/^# once the job is done/,$d')
    after=$(printf '%s\n' "$script" | sed -n '/^# once the job is done/,$p')
    run_recipe "$submit"
    grep -q "Submitted batch job" recipe.out || fail "sbatch did not submit: $(cat recipe.err)"
    queue_empty() { [ -z "$(squeue -h 2>/dev/null)" ] && squeue >/dev/null 2>&1; }
    wait_for 300 queue_empty || fail "the array job did not end: $(squeue)"
    for k in $(seq 1 "$N"); do
      [ -f "results/task-$k.log" ] || fail "task $k left no log"
    done
    run_recipe "$after"
    ;;

  *) fail "unknown recipe" ;;
esac

# Every share has its lines, each file is in exactly one share (and once
# there, but for the path listed twice), and no line is torn.
python3 - "$N" "$work" <<'EOF' || fail "the shares did not cover the catalogue once: $(cat recipe.err)"
import collections, json, sys
shares, work = int(sys.argv[1]), sys.argv[2]
owners = collections.defaultdict(set)
lines = collections.Counter()
for k in range(1, shares + 1):
    text = open(f"{work}/results/share-{k}.jsonl", encoding="utf-8").read()
    assert text.endswith("\n"), f"share {k} ends with a torn line"
    for line in text.splitlines():
        record = json.loads(line)
        owners[record["file"]].add(k)
        lines[record["file"]] += 1
listed = [line for line in open(f"{work}/catalogue.txt").read().splitlines()]
assert set(owners) == set(listed), set(owners) ^ set(listed)
assert all(len(k) == 1 for k in owners.values()), owners
assert all(lines[f] == listed.count(f) for f in listed), lines
assert len({k for ks in owners.values() for k in ks}) == shares, "a share took no file"
EOF

set +e
"$meter" --summarise-results results/share-*.jsonl >joined.txt 2>joined.err
joined_status=$?
set -e
[ "$joined_status" -eq "$single_status" ] ||
  fail "the workers' summary exited with $joined_status, one run with $single_status"
diff -u single.txt joined.txt || fail "the workers' summary differs from one run's"
# The recipe's own last output is that summary.
tail -n "$(wc -l <single.txt)" recipe.out | diff -u single.txt - || fail "the recipe did not print the summary"
echo "check-recipes: $recipe: $N workers took the 26 files once, and summarise as one run"
