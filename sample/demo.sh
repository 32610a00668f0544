#!/bin/sh
# Runs the tools on the bundled sample data in a scratch directory of the
# build tree, so that nothing in the source tree is written.
#   demo.sh <tile_batch> <run_directory>
set -eu
tile_batch=$1
run_dir=$2
sample_dir=$(cd "$(dirname "$0")" && pwd)

rm -rf "$run_dir"
mkdir -p "$run_dir"
cd "$run_dir"
cp "$sample_dir/construct" ./construct

echo "== tile_batch: a full sweep over $sample_dir/work/"
echo "\$ tile_batch $sample_dir/work/ out/ > tile_batch.log"
status=0
"$tile_batch" "$sample_dir/work/" out/ > tile_batch.log || status=$?
echo "exit status $status; $(grep -c '^Bucket = ' tile_batch.log) buckets traced"
echo "-- the builds, each after its bucket's trace line:"
awk '/^Bucket = /{trace = $0; next} trace != "" {print trace; trace = ""} {print}' tile_batch.log
echo "-- tiles written to $run_dir/out:"
ls out
