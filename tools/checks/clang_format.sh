#!/usr/bin/env bash
# clang-format --dry-run against the committed .clang-format over every C and
# C++ file of the project's own code.
#   clang_format.sh <clang-format> <source dir> <code folder>...
source "$(dirname "$0")/common.sh"
clang_format=$1
src=$2
shift 2

cd "$src"
dirs=()
for dir in "$@"; do
  [[ -d "$dir" ]] && dirs+=("$dir")
done
((${#dirs[@]} > 0)) || fail "none of the code folders $* is under $src"
mapfile -d '' files < <(find "${dirs[@]}" -type f \( -name '*.c' -o \
  -name '*.h' -o -name '*.cc' -o -name '*.cpp' -o -name '*.hpp' \) -print0 |
  sort -z)
((${#files[@]} > 0)) || fail "no C or C++ files found under $src"
"$clang_format" --dry-run --Werror --style=file "${files[@]}" ||
  fail "not formatted as .clang-format says; run: clang-format -i <file>"
echo "ok: ${#files[@]} files are formatted"
