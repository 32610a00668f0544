# Shared by the checks that run the recipes of docs/parallel.md on real
# engines (slurm_recipe.sh, ssh_recipe.sh); sourced after common.sh, not
# run. They start daemons of their own, so everything they start is bounded
# in time and stopped by its pid on the way out, whatever the outcome.
#
# Each of them takes the same arguments, read here:
#   <check>.sh <tile_batch> <page> <sample work tree> <scratch dir>
tile_batch=$1
page=$2
sample=$3
scratch=$4

# The daemons and their tools live in sbin, which a PATH may lack.
export PATH=/usr/sbin:/sbin:$PATH

# Seconds a daemon may take to come up, an array or a run to end, and a
# daemon to stop once told to; generous, since the checks run beside the
# analysers and other builds of the machine.
readonly STARTUP_SECONDS=60
readonly RUN_SECONDS=240
readonly STOP_SECONDS=20
# Seconds a single probe of a daemon (a login, a query) may take before it
# counts as unanswered.
readonly PROBE_SECONDS=30
# Seconds after which every daemon ends even when this script could not stop
# it (killed outright, say): none outlives the check for long.
readonly LIFETIME_SECONDS=600
# Seconds each test build takes: long enough for builds to overlap.
readonly BUILD_SECONDS=1

daemon_pids=()
daemon_names=()
# Logs printed when the check fails.
logs=()
# Commands run on the way out before the daemons are stopped (cancelling
# the jobs still queued), each bounded in time, and paths removed once they
# have stopped.
cleanups=()
removals=()

# require_root <check>: skips the check, with its reason, when not run as
# root: the daemons run jobs and accept logins as the user who starts them,
# which only root may set up in a directory of its own.
require_root() {
  if (($(id -u) != 0)); then
    echo "SKIPPED: $1 starts its daemons as root; run the check workflow as root" >&2
    exit 77
  fi
}

# start_daemon <name> <log> <command>...: starts the command in the
# background, its output in <log>, and records its pid to stop it by. The
# pid is that of timeout(1), which ends the daemon after LIFETIME_SECONDS,
# passes a TERM on to it, and leads a process group of the two.
start_daemon() {
  local name=$1 log=$2
  shift 2
  logs+=("$log")
  timeout -k 5 "$LIFETIME_SECONDS" "$@" </dev/null >"$log" 2>&1 &
  daemon_pids+=("$!")
  daemon_names+=("$name")
}

# daemons_alive: fails, naming the daemon, when one of them has ended.
daemons_alive() {
  local i
  for i in "${!daemon_pids[@]}"; do
    kill -0 "${daemon_pids[$i]}" 2>/dev/null ||
      fail "${daemon_names[$i]} ended by itself (its log is above)"
  done
}

# wait_for <seconds> <what> <command>...: runs the command until it
# succeeds, for at most <seconds>, failing with <what> after that or as
# soon as a daemon has ended. The command bounds each try itself, to
# PROBE_SECONDS.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    daemons_alive
    ((SECONDS < deadline)) || fail "$what within $seconds s"
    sleep 0.2
  done
}

# stop_daemons: stops every daemon started, last first, by its pid; one
# that does not stop within STOP_SECONDS is killed with its process group.
stop_daemons() {
  local i pid waited
  for ((i = ${#daemon_pids[@]} - 1; i >= 0; i--)); do
    pid=${daemon_pids[$i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for ((waited = 0; waited < STOP_SECONDS * 5; waited++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "${daemon_names[$i]} did not stop within $STOP_SECONDS s: killed" >&2
      kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
  daemon_pids=()
}

# finish <status>: the way out. Runs the cleanups, stops the daemons and,
# when the check failed, prints their logs; then removes the removals.
finish() {
  local status=$1 cleanup log
  trap - EXIT
  for cleanup in "${cleanups[@]}"; do
    timeout "$STOP_SECONDS" sh -c "$cleanup" || true
  done
  stop_daemons
  if ((status != 0 && status != 77)); then
    for log in "${logs[@]}"; do
      [[ -s "$log" ]] || continue
      echo "== $log (last lines)" >&2
      tail -n 60 "$log" >&2
    done
  fi
  rm -rf "${removals[@]}"
  exit "$status"
}
trap 'finish $?' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# recipe <page> <name>: prints the commands of the page's block `name`, as
# in "```sh slurm-script"; fails when the page has none.
recipe() {
  local block
  block=$(awk -v opening="\`\`\`sh $2" '
    $0 == opening { inside = 1; next }
    inside && /^```/ { exit }
    inside { print }' "$1")
  [[ -n "$block" ]] || fail "no block \"$2\" in $1"
  printf '%s\n' "$block"
}

# free_port: prints a TCP port of the loopback address that nothing listens
# on now.
free_port() {
  perl -MSocket -e '
    socket(my $s, PF_INET, SOCK_STREAM, 0) or die "socket: $!";
    bind($s, pack_sockaddr_in(0, inet_aton("127.0.0.1"))) or die "bind: $!";
    print((unpack_sockaddr_in(getsockname($s)))[0], "\n");'
}

# make_build_dir <dir> <sample work tree> <fail tile>: lays out a build
# directory as the recipes expect it: work/ (a copy of the sample tree),
# out/, and ./construct, a builder that records "<tile> <directory>" of
# every build in <dir>/tiles-built, builds for BUILD_SECONDS, refuses to
# share its directory with another build running there (recording
# "shared <directory>"), and fails tile <fail tile>. The builder takes
# nothing from its environment, which the engines do not all pass on.
make_build_dir() {
  local dir=$1 sample=$2 failing=$3
  mkdir -p "$dir/out"
  cp -R "$sample" "$dir/work"
  cat >"$dir/construct" <<EOF
#!/bin/sh
echo "\$3 \$PWD" >> '$dir/tiles-built'
if ! mkdir .building 2>/dev/null; then
  echo "shared \$PWD" >> '$dir/tiles-built'
  exit 1
fi
echo "building tile \$3"
sleep $BUILD_SECONDS
rmdir .building
if [ "\$3" = '$failing' ]; then
  echo "tile \$3 fails"
  exit 1
fi
echo "[Finished successfully]"
EOF
  chmod +x "$dir/construct"
}

# expect_each_built_once <build dir> <list> <where>: fails unless every tile
# of <list> was built exactly once, no other, none in a directory another
# build was using, and each in a directory that the command `<where> <tile>
# <directory>` accepts.
expect_each_built_once() {
  local dir=$1 list=$2 where=$3 tile place count
  [[ -s "$list" ]] || fail "the list $list is empty"
  if grep -q '^shared ' "$dir/tiles-built"; then
    fail "builds shared a directory: $(grep '^shared ' "$dir/tiles-built")"
  fi
  while read -r tile; do
    count=$(awk -v tile="$tile" '$1 == tile' "$dir/tiles-built" | wc -l)
    ((count == 1)) || fail "tile $tile was built $count times"
  done <"$list"
  while read -r tile place; do
    grep -qx "$tile" "$list" || fail "tile $tile was built, but is not in the list"
    "$where" "$tile" "$place" || fail "tile $tile was built in $place"
  done <"$dir/tiles-built"
}
