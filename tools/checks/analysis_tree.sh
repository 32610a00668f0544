#!/usr/bin/env bash
# Configures, without building, a tree of the test preset that also holds the
# benchmarks, so that its compile_commands.json covers every source of the
# project for clang-tidy and cppcheck.
#   analysis_tree.sh <source dir> <tree dir> [<cmake option>...]
source "$(dirname "$0")/common.sh"
src=$1
tree=$2
shift 2

cd "$src"
cmake --preset test -B "$tree" -DTERRAIN_BENCHMARKS=ON "$@" >"$tree.log" 2>&1 ||
  { cat "$tree.log" >&2; fail "cannot configure $tree"; }
[[ -f "$tree/compile_commands.json" ]] || fail "no $tree/compile_commands.json"
