# Shared by the checks in this folder; sourced, not run.
set -euo pipefail

# The folders that hold the project's own C and C++ code.
project_code_dirs=(bucket tile_batch landcover tests bench)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# need COMMAND PACKAGE: makes sure COMMAND can be run. On CI (CI set), where
# .ci/run installs PACKAGE, a missing command fails the check; elsewhere the
# check is skipped (exit 77, which CTest reports as skipped) and says what to
# install.
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  if [[ -n "${CI:-}" ]]; then
    fail "$1 not found; .ci/run installs it with the Debian package $2"
  fi
  echo "SKIPPED: $1 not found; install it with: apt-get install $2" >&2
  exit 77
}

# project_files DIR: prints, NUL-separated and sorted, every C and C++ source
# and header file under the project's code folders below DIR.
project_files() {
  local dirs=() d
  for d in "${project_code_dirs[@]}"; do
    [[ -d "$1/$d" ]] && dirs+=("$1/$d")
  done
  find "${dirs[@]}" -type f \( -name '*.c' -o -name '*.h' -o -name '*.cc' \
    -o -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z
}


# compiled_files DB SRC: prints, one a line, the project's translation units
# under SRC among the compile commands in DB.
compiled_files() {
  [[ -f "$1" ]] || fail "no $1: configure with CMAKE_EXPORT_COMPILE_COMMANDS ON"
  local d
  grep -o '"file": "[^"]*"' "$1" | sed 's/^"file": "//; s/"$//' | sort -u |
    while IFS= read -r file; do
      for d in "${project_code_dirs[@]}"; do
        [[ "$file" == "$2/$d/"* ]] && echo "$file" && break
      done
    done
}

# uncompiled_sources DB SRC: prints the project's C and C++ sources under SRC
# that have no compile command in DB, which an analyser therefore cannot see.
uncompiled_sources() {
  local listed file
  listed=$(compiled_files "$1" "$2")
  while IFS= read -r -d '' file; do
    case "$file" in *.c | *.cc | *.cpp) ;; *) continue ;; esac
    file=$2/${file#./}
    grep -qxF "$file" <<<"$listed" || echo "$file"
  done < <(cd "$2" && project_files .)
}

# require_all_analysed DB SRC: after an analyser ran clean, fails on CI, and
# elsewhere skips, when some of the project's sources had no compile command.
require_all_analysed() {
  local missing
  missing=$(uncompiled_sources "$1" "$2")
  [[ -z "$missing" ]] && return 0
  echo "not analysed, for want of a compile command:" >&2
  echo "$missing" >&2
  if [[ -n "${CI:-}" ]]; then
    fail "every source must be analysed; .ci/run installs what they need"
  fi
  echo "SKIPPED: the rest is clean, but not every source could be analysed" >&2
  exit 77
}
