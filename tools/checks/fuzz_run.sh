#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from its seeds and regressions,
# collecting what it finds in a scratch folder, never in the sources. A
# fault fails the check, with the input that showed it, how to replay it
# and how to keep it as a regression.
#   fuzz_run.sh <fuzz target> <corpus folder> <scratch dir> <seconds>
source "$(dirname "$0")/common.sh"
fuzzer=$1
corpus=$2
scratch=$3
seconds=$4
# Seconds one input may take before it counts as a hang: far above the
# milliseconds any input takes, on a machine busy with the other checks.
readonly INPUT_TIMEOUT_SECONDS=20

name=$(basename "$fuzzer")
work=$scratch/$name
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
options=(-max_total_time="$seconds" -timeout="$INPUT_TIMEOUT_SECONDS"
  -print_final_stats=1 -artifact_prefix="$work/findings/")
[[ -f "$corpus/dictionary" ]] && options+=(-dict="$corpus/dictionary")
status=0
# New inputs go to the first folder, the scratch one.
"$fuzzer" "${options[@]}" "$work/corpus" "$corpus/seeds" "$corpus/regressions" \
  >"$work/log" 2>&1 || status=$?
if ((status != 0)); then
  # From the property or the sanitizer's report on; libFuzzer's progress
  # lines before it stay in the log.
  awk '/fuzz property failed|ERROR: |runtime error: /{shown = 1} shown' "$work/log" |
    head -n 40 >&2
  for finding in "$work"/findings/*; do
    [[ -f "$finding" ]] || continue
    echo "== the input that failed, $finding:" >&2
    od -A d -c "$finding" | head -n 20 >&2
    echo "replay it: $fuzzer $finding" >&2
    echo "keep it, once the fault is mended: cp $finding $corpus/regressions/<what it shows>" >&2
  done
  fail "$name failed after running up to $seconds s (exit $status; full log: $work/log)"
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$work/log" | tail -n 1)
echo "ok: $name ran $seconds s, $runs inputs ($rate a second), $coverage, no fault"
