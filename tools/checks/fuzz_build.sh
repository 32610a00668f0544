#!/usr/bin/env bash
# Configures and builds the fuzz targets in a tree of their own, with clang
# and libFuzzer (the fuzz preset), for the checks that run them. The tree is
# kept between runs, so that a second run builds only what changed.
#   fuzz_build.sh <source dir> <tree> <clang++>
source "$(dirname "$0")/common.sh"
src=$1
tree=$2
clangxx=$3

mkdir -p "$tree"
cmake -S "$src" -B "$tree" --preset fuzz -DCMAKE_CXX_COMPILER="$clangxx" \
  >"$tree/configure.log" 2>&1 ||
  { tail -n 30 "$tree/configure.log" >&2; fail "configuring the fuzz tree failed"; }
cmake --build "$tree" --target fuzz_targets -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  >"$tree/build.log" 2>&1 ||
  { grep -E 'error|warning' -A 3 "$tree/build.log" | head -n 60 >&2; fail "building the fuzz targets failed (full log: $tree/build.log)"; }
echo "ok: the fuzz targets are built in $tree/bin"
