#!/usr/bin/env bash
# cppcheck over the project's own sources, from the compile commands of the
# build tree. A suppression stands inline beside its finding, with its
# reason.
#   cppcheck.sh <cppcheck> <build tree> <log> <source dir> <code folder>...
source "$(dirname "$0")/common.sh"
cppcheck=$1
tree=$2
log=$3
src=$4
shift 4

filters=()
for dir in "$@"; do
  filters+=("--file-filter=$src/$dir/*")
done
# Findings go to standard error; the progress lines to the log, where each
# file checked has a line "Checking <file> ...".
status=0
"$cppcheck" --project="$tree/compile_commands.json" "${filters[@]}" \
  --enable=warning,style,performance,portability \
  --library=googletest --library=posix \
  --inline-suppr --error-exitcode=1 -j "$(nproc)" \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' \
  >"$log" || status=$?
((status == 0)) || fail "cppcheck found something (above)"
files=$(grep -c '^Checking .* \.\.\.$' "$log") ||
  fail "no source under the code folders in $tree/compile_commands.json"
echo "ok: cppcheck is clean on $files files"
