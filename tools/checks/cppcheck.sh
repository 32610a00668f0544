#!/usr/bin/env bash
# cppcheck over the project's own sources, from the compile commands of a
# build. A suppression stands inline beside its finding, with its reason.
#   cppcheck.sh <source dir> <build dir>
source "$(dirname "$0")/common.sh"
src=$1
build=$2
need cppcheck cppcheck

db=$build/compile_commands.json
mapfile -t files < <(compiled_files "$db" "$src")
((${#files[@]} > 0)) || fail "no project sources in $db"

filters=()
for file in "${files[@]}"; do
  filters+=("--file-filter=$file")
done
cppcheck --project="$db" "${filters[@]}" \
  --enable=warning,style,performance,portability \
  --library=googletest --library=posix \
  --inline-suppr --error-exitcode=1 --quiet -j "$(nproc)" \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' ||
  fail "cppcheck found something (above)"
echo "ok: cppcheck is clean on ${#files[@]} files"
require_all_analysed "$db" "$src"
