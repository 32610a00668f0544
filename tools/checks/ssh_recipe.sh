#!/usr/bin/env bash
# Runs the many-machines recipe of docs/parallel.md, its block
# "many-machines" as it stands, through GNU parallel's --sshlogin on a real
# sshd of its own: a free loopback port, a host key and a client key made
# here, its own configuration, and two "hosts", node1 and node2, that are
# aliases of that address in an ssh configuration of its own. Every listed
# tile must be built once, by both hosts between them, each in a slot
# directory that no other build shares while it runs.
#   ssh_recipe.sh <tile_batch> <page> <sample work tree> <scratch dir>
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/engines.sh"
require_root ssh_recipe

# The slots of the recipe: 8 on each of its two hosts.
readonly SLOTS=16
# sshd's privilege separation directory, fixed when it was built.
readonly PRIVSEP_DIR=/run/sshd

rm -rf "$scratch"
mkdir -p "$scratch"/{log,home}
scratch=$(cd "$scratch" && pwd)
# It is made where missing, as the package's service makes it when it
# starts, and left: another run of the check may be using it.
if [[ ! -d "$PRIVSEP_DIR" ]]; then
  mkdir -p -m 0755 "$PRIVSEP_DIR" || fail "cannot make sshd's $PRIVSEP_DIR"
fi
ssh-keygen -q -t ed25519 -N '' -C recipe-host -f "$scratch/host_key" ||
  fail "ssh-keygen could not make the host key"
ssh-keygen -q -t ed25519 -N '' -C recipe-client -f "$scratch/client_key" ||
  fail "ssh-keygen could not make the client key"
cp "$scratch/client_key.pub" "$scratch/authorized_keys"
port=$(free_port)
tools=$(dirname "$tile_batch")
# Only the test's key logs in. The hosts have tile_batch on the PATH of a
# login, as the recipe asks; the login sets it, not the caller. The keys
# lie in a scratch directory that may be under /tmp, which the checks of
# StrictModes refuse.
cat >"$scratch/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $scratch/host_key
PidFile $scratch/sshd.pid
AuthorizedKeysFile $scratch/authorized_keys
StrictModes no
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
PrintMotd no
LogLevel VERBOSE
SetEnv PATH=$tools:/usr/local/bin:/usr/bin:/bin
EOF
cat >"$scratch/ssh_config" <<EOF
Host node1 node2
  HostName 127.0.0.1
  Port $port
  User root
  IdentityFile $scratch/client_key
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking yes
  UserKnownHostsFile $scratch/known_hosts
  GlobalKnownHostsFile /dev/null
EOF
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$scratch/host_key.pub")" \
  >"$scratch/known_hosts"
# sshd re-executes itself for each login, so it is named by its full path.
start_daemon sshd "$scratch/log/sshd.log" \
  "$(command -v sshd)" -D -e -f "$scratch/sshd_config"
ssh=(ssh -F "$scratch/ssh_config")
wait_for "$STARTUP_SECONDS" "no login to node1 over sshd on port $port" \
  timeout "$PROBE_SECONDS" "${ssh[@]}" node1 true
echo "ok: sshd answers on port $port for node1 and node2"

# What the caller has on its PATH is not the login's: a directory only the
# caller has stays behind.
caller_only=$scratch/caller-only-bin
mkdir -p "$caller_only"
remote_path=$(PATH="$caller_only:$PATH" timeout "$PROBE_SECONDS" \
  "${ssh[@]}" node2 'echo "$PATH"') ||
  fail "no login to node2"
[[ ":$remote_path:" != *":$caller_only:"* ]] ||
  fail "the login's PATH holds the caller's: $remote_path"
[[ ":$remote_path:" == *":$tools:"* ]] ||
  fail "the login's PATH lacks $tools: $remote_path"

build=$scratch/build
# No build fails here: the recipe's status is then the whole run's.
make_build_dir "$build" "$sample" none
block=$(recipe "$page" many-machines)
status=0
(cd "$build" && PATH="$caller_only:$tools:$PATH" HOME=$scratch/home \
  PARALLEL_SSH="${ssh[*]}" timeout "$RUN_SECONDS" sh -ec "$block") \
  >"$scratch/recipe.out" 2>"$scratch/recipe.err" || status=$?
logs+=("$scratch/recipe.err")
((status == 0)) || fail "the many-machines block exited with $status"

"$tile_batch" --list "$build/work/" "$build/out/" >"$scratch/expected" ||
  fail "tile_batch --list failed"
cmp -s "$build/tiles.txt" "$scratch/expected" ||
  fail "tiles.txt is not tile_batch --list's"
in_slot() {
  local slot=${2#"$build/slot"}
  [[ "$slot" =~ ^[0-9]+$ ]] && ((slot >= 1 && slot <= SLOTS))
}
expect_each_built_once "$build" "$build/tiles.txt" in_slot
# The job log: one entry a tile, each a success, from both hosts.
entries=$(grep -c -- '--tile ' "$build/builds.log") || true
((entries == $(wc -l <"$build/tiles.txt"))) ||
  fail "builds.log holds $entries builds"
awk -F'\t' '/--tile / && ($7 != 0 || $8 != 0)' "$build/builds.log" | grep -q . &&
  fail "builds.log holds a failed build"
hosts=$(awk -F'\t' '/--tile / { print $2 }' "$build/builds.log" | sort -u | tr '\n' ' ')
[[ "$hosts" == "node1 node2 " ]] || fail "the builds ran on $hosts, not on node1 and node2"
logins=$(grep -c '^Accepted publickey for root' "$scratch/log/sshd.log") || true
echo "ok: the many-machines block built each of the $(wc -l <"$build/tiles.txt") listed tiles once, in slot directories of their own, on node1 and node2 ($logins logins)"

removals+=("$scratch")
