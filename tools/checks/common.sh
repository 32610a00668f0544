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
