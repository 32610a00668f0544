#!/usr/bin/env bash
# Runs the Slurm job array recipe of docs/parallel.md, its blocks
# "slurm-script" and "slurm-submit" as they stand, on a real one-node
# cluster of its own: munged with a key of its own, slurmctld and slurmd on
# free loopback ports, every file of theirs under the scratch directory.
# Every listed tile must be built once, in its own directory, by the task of
# its line; the failing tile's task must fail; and the controller must
# record each task's end as the builds did, with its output file where the
# script names it.
#   slurm_recipe.sh <tile_batch> <page> <sample work tree> <scratch dir>
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/engines.sh"
require_root slurm_recipe

# The tile whose build fails, one of the sample tree's.
readonly FAIL_TILE=452529
# Tasks the node runs at once: more than one, so that tasks overlap.
readonly NODE_CPUS=2
# tile_batch's status for a failed build, which Slurm records for its task.
readonly FAILED_STATUS=255

rm -rf "$scratch"
mkdir -p "$scratch"/{state,spool,log}
scratch=$(cd "$scratch" && pwd)
# munged wants its socket's directory and every one above it searchable by
# all, and its key readable by it alone; a socket's path is short, so it
# lives under /tmp rather than in a build tree that may lie deep.
run=$(mktemp -d "${TMPDIR:-/tmp}/slurm_recipe.XXXXXX")
chmod 0755 "$run"
removals+=("$run")
mkdir -m 0700 "$run/key"
mungekey --create --keyfile="$run/key/munge.key" ||
  fail "mungekey could not make a key in $run/key"
socket=$run/munge.socket
start_daemon munged "$scratch/log/munged.log" munged --foreground \
  --socket="$socket" --key-file="$run/key/munge.key" \
  --pid-file="$run/munged.pid" --seed-file="$run/key/munged.seed"
wait_for "$STARTUP_SECONDS" "munged did not answer on $socket" \
  timeout "$PROBE_SECONDS" sh -c "munge -n -S '$socket' | unmunge -S '$socket'"

controller_port=$(free_port)
node_port=$(free_port)
[[ "$controller_port" != "$node_port" ]] || node_port=$(free_port)
export SLURM_CONF=$scratch/slurm.conf
: >"$scratch/plugstack.conf"
# One node, named apart from the machine: processes tracked by their parent
# and no task plugin, so that neither cgroups nor accounting are needed.
# Finished jobs stay known to the controller until the check has read them.
cat >"$SLURM_CONF" <<EOF
ClusterName=recipe
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmdLogFile=$scratch/log/slurmd.log
PlugStackConfig=$scratch/plugstack.conf
MailProg=/bin/true
MpiDefault=none
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MinJobAge=3600
NodeName=recipe1 NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=$NODE_CPUS State=UNKNOWN
PartitionName=recipe Nodes=recipe1 Default=YES MaxTime=INFINITE State=UP
EOF
# The steps of the jobs log only there, not on slurmd's output.
logs+=("$scratch/log/slurmd.log")
start_daemon slurmctld "$scratch/log/slurmctld.out" \
  slurmctld -D -c -f "$SLURM_CONF"
start_daemon slurmd "$scratch/log/slurmd.out" \
  slurmd -D -N recipe1 -f "$SLURM_CONF"
node_idle() {
  [[ "$(timeout "$PROBE_SECONDS" sinfo -h -n recipe1 -o %t)" == idle ]]
}
wait_for "$STARTUP_SECONDS" "the node did not come up idle" node_idle
echo "ok: a one-node cluster is up (slurmctld on port $controller_port, slurmd on $node_port)"

build=$scratch/build
make_build_dir "$build" "$sample" "$FAIL_TILE"
recipe "$page" slurm-script >"$build/build_tile.sh"
submit=$(recipe "$page" slurm-submit)
status=0
(cd "$build" && PATH="$(dirname "$tile_batch"):$PATH" HOME=$scratch \
  timeout "$RUN_SECONDS" sh -ec "$submit") >"$scratch/submit.out" \
  2>"$scratch/submit.err" || status=$?
logs+=("$scratch/submit.out" "$scratch/submit.err")
((status == 0)) || fail "the slurm-submit block exited with $status"
job=$(sed -n 's/^Submitted batch job \([0-9][0-9]*\)$/\1/p' "$scratch/submit.out")
[[ -n "$job" ]] || fail "sbatch printed no job id"
cleanups+=("scancel '$job' 2>/dev/null")
# sbatch took the script when it submitted: a script changed since reaches
# none of the tasks, also those that have not started yet.
printf '#!/bin/sh\necho "the script as changed after sbatch ran"\nexit 3\n' \
  >"$build/build_tile.sh"

# The tasks of the array, one line each: "<task> <state> <exit code>
# <output file> <working directory>", from the controller.
tasks() {
  timeout "$PROBE_SECONDS" scontrol show job -o "$job" | awk '{
    delete value
    for (i = 1; i <= NF; i++) {
      split($i, field, "=")
      value[field[1]] = substr($i, length(field[1]) + 2)
    }
    print value["ArrayTaskId"], value["JobState"], value["ExitCode"],
      value["StdOut"], value["WorkDir"]
  }' | sort -n
}
array_ended() {
  local states
  states=$(tasks) && [[ -n "$states" ]] &&
    ! grep -Eq ' (PENDING|CONFIGURING|RUNNING|COMPLETING) ' <<<"$states"
}
wait_for "$RUN_SECONDS" "the array did not end" array_ended
tasks >"$scratch/tasks" || fail "scontrol show job $job failed"
logs+=("$scratch/tasks")

lists=("$build"/tiles.??????)
((${#lists[@]} == 1)) && [[ -f "${lists[0]}" ]] ||
  fail "not one list of the submission in $build: ${lists[*]}"
list=${lists[0]}
"$tile_batch" --list "$build/work/" "$build/out/" >"$scratch/expected" ||
  fail "tile_batch --list failed"
cmp -s "$list" "$scratch/expected" || fail "the submission's list is not tile_batch --list's"
grep -qx "$FAIL_TILE" "$list" || fail "the failing tile $FAIL_TILE is not listed"
in_tile_dir() { [[ "$2" == "$build/tiles/$1" ]]; }
expect_each_built_once "$build" "$list" in_tile_dir
echo "ok: the array built each of the $(wc -l <"$list") listed tiles once, in tiles/<tile>"

# Each task: the tile of its line, its state and exit code as the build
# ended (not the changed script's), its output where --output names it, in
# the submission's directory.
listed=$(wc -l <"$list")
(($(wc -l <"$scratch/tasks") == listed)) ||
  fail "the controller knows $(wc -l <"$scratch/tasks") tasks, not $listed"
task=0
while read -r id state code output workdir; do
  task=$((task + 1))
  tile=$(sed -n "${task}p" "$list")
  [[ "$id" == "$task" ]] || fail "task $id where task $task was due"
  if [[ "$tile" == "$FAIL_TILE" ]]; then
    [[ "$state $code" == "FAILED $FAILED_STATUS:0" ]] ||
      fail "task $task (failing tile $tile) ended $state, exit code $code"
  else
    [[ "$state $code" == "COMPLETED 0:0" ]] ||
      fail "task $task (tile $tile) ended $state, exit code $code"
  fi
  [[ "$workdir" == "$build" ]] || fail "task $task worked in $workdir"
  [[ "$output" == "$build/tiles-${job}_$task.out" ]] ||
    fail "task $task wrote its output to $output"
  grep -qx "building tile $tile" "$output" ||
    fail "the output of task $task does not hold the build of tile $tile"
done <"$scratch/tasks"
echo "ok: scontrol show job $job: tile $FAIL_TILE's task FAILED with exit code $FAILED_STATUS:0, the others COMPLETED, each output in tiles-${job}_<task>.out"

removals+=("$scratch")
