#!/usr/bin/env bash
# Stands in for a check whose tools were not found when the build tree was
# configured. On CI (CI set), where .ci/run installs every tool, it fails;
# elsewhere it exits with 77, which CTest reports as skipped.
#   missing_tools.sh <tool> <Debian package> [<tool> <Debian package>]...
source "$(dirname "$0")/common.sh"
packages=()
while (($# >= 2)); do
  echo "$1 not found (Debian package $2)" >&2
  # Several tools may come in one package, named once.
  [[ " ${packages[*]} " == *" $2 "* ]] || packages+=("$2")
  shift 2
done
[[ -z "${CI:-}" ]] || fail "this check's tools are missing; .ci/run installs them"
echo "SKIPPED: apt-get install ${packages[*]}, then configure again" >&2
exit 77
