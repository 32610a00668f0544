#!/usr/bin/env bash
# A newcomer's order of steps: the demo workflow in a fresh copy of the
# sources, then straight away an install of its release tree, which must
# find everything it installs already built. The copy and its release tree,
# <scratch dir>/src/build/release, are left for the install and package
# checks.
#   install_after_demo.sh <source dir> <scratch dir>
source "$(dirname "$0")/common.sh"
src=$1
scratch=$2

rm -rf "$scratch"
mkdir -p "$scratch/src"
# The sources as a fresh clone holds them: no build trees, no git data.
tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$scratch/src" -xf -
cd "$scratch/src"
cmake --workflow --preset demo >"$scratch/demo.log" 2>&1 ||
  { tail -n 30 "$scratch/demo.log" >&2; fail "cmake --workflow --preset demo failed"; }
prefix=$scratch/prefix
cmake --install build/release --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install right after the demo failed"; }
for file in bin/tile_batch bin/landcover_lookup \
  share/man/man1/tile_batch.1.gz share/man/man1/landcover_lookup.1.gz \
  share/doc/terrain-tools/changelog.Debian.gz share/terrain-tools/landcover.vrt; do
  [[ -s "$prefix/$file" ]] || fail "not installed after the demo: $file"
done
echo "ok: cmake --install works right after cmake --workflow --preset demo"
rm -rf "$prefix"
