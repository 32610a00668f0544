#!/usr/bin/env bash
# Configures the test preset in scratch trees where GoogleTest cannot be
# found and its download cannot be made, as on a machine without
# libgtest-dev and without network: configuring must stop within the bound
# below, with one line naming libgtest-dev and the network, and with
# TERRAIN_FETCH_GOOGLETEST=OFF at once with one line naming libgtest-dev.
#   googletest_offline.sh <source dir> <scratch dir>
source "$(dirname "$0")/common.sh"
src=$1
scratch=$2
# A configure may take to give up on the download the download's own bound
# (cmake/googletest.cmake) beside the rest of a configure, which is measured
# in the same run: the configure with the download turned off goes through
# the same steps up to it. A machine busy with the other checks and other
# builds makes a configure take many times as long as on a quiet one, and
# from one moment to the next more or less, so the rest is allowed a few
# times the measured one, and never less than what a quiet machine needs
# with room to spare.
readonly DOWNLOAD_SECONDS=10
readonly LOAD_FACTOR=3
readonly REST_SECONDS=10
# Seconds after which a configure counts as hung.
readonly HANG_SECONDS=120
# Seconds the local ports may take to be set up.
readonly PORTS_SECONDS=60

rm -rf "$scratch"
mkdir -p "$scratch"

# Two local ports that fail as a dead network does: one that refuses every
# connection (a socket bound but not listening), one that accepts and then
# never answers (a listening socket whose connections are never read).
perl -MSocket -e '
  $| = 1;
  for my $listen (0, 1) {
    socket(my $s, PF_INET, SOCK_STREAM, 0) or die "socket: $!";
    bind($s, pack_sockaddr_in(0, inet_aton("127.0.0.1"))) or die "bind: $!";
    listen($s, 8) or die "listen: $!" if $listen;
    push @keep, $s;
    print((unpack_sockaddr_in(getsockname($s)))[0], "\n");
  }
  sleep 300;' >"$scratch/ports" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq $((PORTS_SECONDS * 10))); do
  (($(wc -l <"$scratch/ports") == 2)) && break
  sleep 0.1
done
{ read -r refusing && read -r silent; } <"$scratch/ports" ||
  fail "the local ports could not be set up"

# name | TERRAIN_FETCH_GOOGLETEST | download URL | what the message must hold
# The first, without a download, gives the time of the rest of a configure.
cases="
download turned off|OFF|http://127.0.0.1:$refusing/gtest.tar.gz|apt-get install libgtest-dev (or configure with -DTERRAIN_FETCH_GOOGLETEST=ON
refused connection|ON|http://127.0.0.1:$refusing/gtest.tar.gz|apt-get install libgtest-dev, or configure again with network access
server that never answers|ON|http://127.0.0.1:$silent/gtest.tar.gz|apt-get install libgtest-dev, or configure again with network access"
status=0
bound=$HANG_SECONDS
while IFS='|' read -r name fetch url expected; do
  [[ -n "$name" ]] || continue
  tree=$scratch/${name// /_}
  start=$(date +%s.%N)
  code=0
  # A proxy from the environment must not stand between curl and the local
  # ports.
  no_proxy=127.0.0.1 NO_PROXY=127.0.0.1 timeout "$HANG_SECONDS" cmake -S "$src" -B "$tree" --preset test \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DTERRAIN_FETCH_GOOGLETEST="$fetch" \
    -DTERRAIN_GOOGLETEST_URL="$url" >"$tree.log" 2>&1 || code=$?
  took=$(awk -v start="$start" -v end="$(date +%s.%N)" \
    'BEGIN { printf "%.1f", end - start }')
  if ((code == 0)); then
    echo "FAILED: $name: configuring succeeded without GoogleTest" >&2
    status=1
  elif awk -v took="$took" -v bound="$bound" 'BEGIN { exit !(took > bound) }'; then
    echo "FAILED: $name: configuring took $took s to give up (at most $bound)" >&2
    status=1
  elif [[ "$fetch" == ON ]] && ! grep -q "downloading release .* for the tests" "$tree.log"; then
    cat "$tree.log" >&2
    echo "FAILED: $name: no line saying that GoogleTest is being downloaded and why" >&2
    status=1
  elif ! grep -q "^ *GoogleTest not found.*$expected" "$tree.log"; then
    cat "$tree.log" >&2
    echo "FAILED: $name: no line saying \"$expected\"" >&2
    status=1
  else
    echo "ok: $name: configuring stopped after $took s: $(grep -m 1 '^ *GoogleTest not found' "$tree.log")"
  fi
  if [[ "$fetch" == OFF ]]; then
    bound=$(awk -v rest="$took" -v download="$DOWNLOAD_SECONDS" \
      -v factor="$LOAD_FACTOR" -v least="$REST_SECONDS" 'BEGIN {
        allowed = factor * rest
        printf "%.1f", download + (allowed > least ? allowed : least) }')
    echo "   the downloads may take at most $bound s to give up"
  fi
done <<<"$cases"
((status == 0)) || exit 1
rm -rf "$scratch"
