#!/usr/bin/env bash
# clang-tidy over the project's own sources, with the checks of .clang-tidy
# and every finding an error, using the compile commands of a build.
#   clang_tidy.sh <source dir> <build dir>
source "$(dirname "$0")/common.sh"
src=$1
build=$2
need clang-tidy clang-tidy

db=$build/compile_commands.json
[[ -f "$db" ]] || fail "no $db: configure with CMAKE_EXPORT_COMPILE_COMMANDS ON"

# The project's translation units among the build's compile commands.
files=()
while IFS= read -r file; do
  for d in "${project_code_dirs[@]}"; do
    [[ "$file" == "$src/$d/"* ]] && files+=("$file") && break
  done
done < <(grep -o '"file": "[^"]*"' "$db" | sed 's/^"file": "//; s/"$//' | sort -u)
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
