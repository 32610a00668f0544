#!/usr/bin/env bash
# The benchmarks, in one command:
#
#   bench/run.sh
#
# Builds the tools and the reference programs in release mode (in
# build/bench, or $TERRAIN_BENCH_BUILD), makes the data in a fresh temporary
# directory, checks that every reference gives the same answers as the tool
# it stands for, then times both in the same run and prints one table per
# program. The cases are bench/cases.py; bench/runner.py runs them. Only the
# tables go to standard output; the raw output goes to build/bench/bench.log.
# The exit status is 1 when a check failed or a target was missed.
#
# Outside tools, each optional: hyperfine (Debian package hyperfine) times
# whole processes, Google Benchmark (libbenchmark-dev) the in-process lookup;
# gdallocationinfo (gdal-bin), rasterio (python3-rasterio), numpy
# (python3-numpy) and GNU parallel (parallel) are references or the parallel
# run, strace (strace) counts system calls. A missing one skips only its
# rows, naming the package; nothing is installed from here. The runner needs
# only python3's standard library.
#
# TERRAIN_BENCH_STRACE=0 skips the system call counts.
set -euo pipefail
command -v python3 >/dev/null 2>&1 ||
  { echo "bench: python3 not found (Debian package python3)" >&2; exit 1; }
exec python3 "$(dirname "$0")/runner.py" "$@"
