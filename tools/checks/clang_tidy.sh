#!/usr/bin/env bash
# clang-tidy over the project's own sources, with the checks of .clang-tidy
# and every finding an error, using the compile commands of a build.
#   clang_tidy.sh <source dir> <build dir>
source "$(dirname "$0")/common.sh"
src=$1
build=$2
need clang-tidy clang-tidy

db=$build/compile_commands.json

mapfile -t files < <(compiled_files "$db" "$src")
((${#files[@]} > 0)) || fail "no project sources in $db"

# Headers are checked where the project's own sources include them.
escaped_src=$(printf '%s' "$src" | sed 's/[][\.*^$+?(){}|]/\\&/g')
dirs=$(IFS='|'; echo "${project_code_dirs[*]}")
printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build" --quiet \
    --warnings-as-errors='*' \
    --header-filter="^$escaped_src/($dirs)/" \
    --extra-arg=-Wno-unknown-warning-option ||
  fail "clang-tidy found something (above)"
echo "ok: clang-tidy is clean on ${#files[@]} files"
require_all_analysed "$db" "$src"
