# Shared by the checks in this folder; sourced, not run.
set -euo pipefail

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
