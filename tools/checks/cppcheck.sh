#!/usr/bin/env bash
# cppcheck over the project's own sources, from the compile commands of a
# build. A suppression stands inline beside its finding, with its reason.
#   cppcheck.sh <source dir> <build dir>
source "$(dirname "$0")/common.sh"
src=$1
build=$2
need cppcheck cppcheck

db=$build/compile_commands.json
[[ -f "$db" ]] || fail "no $db: configure with CMAKE_EXPORT_COMPILE_COMMANDS ON"

cd "$src"
filters=()
for d in "${project_code_dirs[@]}"; do
  [[ -d "$d" ]] && filters+=("--file-filter=$src/$d/*")
done
cppcheck --project="$db" "${filters[@]}" \
  --enable=warning,style,performance,portability \
  --library=googletest --library=posix \
  --inline-suppr --error-exitcode=1 --quiet -j "$(nproc)" \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' ||
  fail "cppcheck found something (above)"
echo "ok: cppcheck is clean"
