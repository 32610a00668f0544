#!/usr/bin/env bash
# clang-tidy over the project's own sources through its driver run-clang-tidy,
# with the checks of .clang-tidy, which makes every finding an error. Headers
# are checked where the project's own sources include them.
#   clang_tidy.sh <run-clang-tidy> <clang-tidy> <build tree> <code regex> <log>
source "$(dirname "$0")/common.sh"
run_clang_tidy=$1
clang_tidy=$2
tree=$3
code=$4
log=$5

# The driver prints each clang-tidy command line before its findings, and
# clang-tidy a count of the warnings it was told to hide (those of other
# checks and of other files); the log keeps both, the output only findings.
# The driver asks for colours, which are taken out again.
status=0
"$run_clang_tidy" -clang-tidy-binary "$clang_tidy" -p "$tree" -quiet \
  -header-filter="$code" -extra-arg=-Wno-unknown-warning-option \
  -j "$(nproc)" "$code" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$log" || status=$?
# log_lines AWK-CONDITION: the lines of the log that meet the condition, in
# which `command` is the start of a clang-tidy command line.
log_lines() { awk -v command="$clang_tidy " "$1" "$log"; }
log_lines '!(index($0, command) == 1 || /^[0-9]+ warnings? generated\.$/)' >&2
((status == 0)) || fail "clang-tidy found something (above; full log: $log)"
files=$(log_lines 'index($0, command) == 1' | wc -l)
((files > 0)) || fail "no source under the code folders in $tree/compile_commands.json"
echo "ok: clang-tidy is clean on $files files"
