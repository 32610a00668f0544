#!/usr/bin/env bash
# The manual pages render without a warning, in groff and in mandoc.
#   man_lint.sh <source dir>
source "$(dirname "$0")/common.sh"
src=$1
need groff groff-base
need mandoc mandoc

pages=("$src"/man/*.[1-8])
[[ -f "${pages[0]}" ]] || fail "no manual pages in $src/man"
status=0
for page in "${pages[@]}"; do
  out=$(groff -man -ww -z "$page" 2>&1)
  [[ -z "$out" ]] || { echo "$out" >&2; status=1; }
  mandoc -Tlint "$page" >&2 || status=1
done
((status == 0)) || fail "warnings in the manual pages (above)"
echo "ok: ${#pages[@]} manual pages are clean"
