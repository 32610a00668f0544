#!/usr/bin/env bash
# clang-format --dry-run against the committed .clang-format over every C and
# C++ file of the project's own code.
#   clang_format.sh <source dir>
source "$(dirname "$0")/common.sh"
src=$1
need clang-format clang-format

cd "$src"
mapfile -d '' files < <(project_files .)
((${#files[@]} > 0)) || fail "no C or C++ files found under $src"
clang-format --dry-run --Werror --style=file "${files[@]}" ||
  fail "not formatted as .clang-format says; run: clang-format -i <file>"
echo "ok: ${#files[@]} files are formatted"
