#!/usr/bin/env bash
# The manual pages render without a warning, in groff and in mandoc.
#   man_lint.sh <groff> <mandoc> <page>...
source "$(dirname "$0")/common.sh"
groff=$1
mandoc=$2
shift 2

(($# > 0)) || fail "no manual pages given"
status=0
for page in "$@"; do
  [[ -f "$page" ]] || fail "no manual page $page"
  out=$("$groff" -man -ww -z "$page" 2>&1)
  [[ -z "$out" ]] || { echo "$out" >&2; status=1; }
  "$mandoc" -Tlint "$page" >&2 || status=1
done
((status == 0)) || fail "warnings in the manual pages (above)"
echo "ok: $# manual pages are clean"
