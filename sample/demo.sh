#!/bin/sh
# Runs the tools on the bundled sample data in a scratch directory of the
# build tree, so that nothing in the source tree is written.
#   demo.sh <tile_batch> <landcover_lookup> <run_directory>
set -eu
tile_batch=$1
landcover_lookup=$2
run_dir=$3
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
[ "$status" -eq 0 ] || exit "$status"

# A synthetic land cover raster, not real land cover: full-size but sparse,
# so that it takes almost no disk, with all cells 0 ("Unknown") except a
# 5 x 5 patch of one class placed by hand around each of a few places.
columns=43200
cells_per_degree=120
raster_bytes=933120000
raster=landcover.bin
truncate -s "$raster_bytes" "$raster"

# patch <lon> <lat> <class code>: centred on the cell landcover_lookup reads,
# the one east and south of a cell edge the position lies on (the tolerance
# makes up for binary floating point falling just short of the edge).
patch() {
  set -- $(awk -v lon="$1" -v lat="$2" -v n="$cells_per_degree" \
    'BEGIN { printf "%d %d", (lon + 180) * n + 1e-9, (90 - lat) * n + 1e-9 }') "$3"
  byte=$(printf "\\$(printf %03o "$3")")
  for row in $(($2 - 2)) $(($2 - 1)) $2 $(($2 + 1)) $(($2 + 2)); do
    printf '%s%s%s%s%s' "$byte" "$byte" "$byte" "$byte" "$byte" |
      dd of="$raster" bs=1 seek=$((row * columns + $1 - 2)) conv=notrunc status=none
  done
}
patch -122.4 37.8 16   # San Francisco Bay: water
patch 2.35 48.86 1     # Paris: urban
patch -93.5 42.0 2     # Iowa: dryland cropland
patch -60.0 -3.0 13    # the Amazon: evergreen broadleaf forest
patch 13.0 23.0 19     # the Sahara: barren
patch -40.0 72.0 24    # Greenland: snow and ice

echo
echo "== landcover_lookup on a synthetic raster ($run_dir/$raster)"
echo '-- not real land cover: every cell is 0 ("Unknown") but for a patch of one'
echo '-- class placed by hand at each of the first six places'
for position in "-122.4 37.8" "2.35 48.86" "-93.5 42.0" "-60.0 -3.0" \
                "13.0 23.0" "-40.0 72.0" "200 0"; do
  set -- $position
  echo "\$ landcover_lookup $raster $1 $2"
  "$landcover_lookup" "$raster" "$1" "$2"
done

echo
echo "== landcover_lookup, many positions from standard input"
cat > positions.txt <<'EOF'
-122.4 37.8
2.35, 48.86
-93.5,42.0
-60.0	-3.0
Greenland
200 0
EOF
echo "\$ cat positions.txt"
cat positions.txt
echo "\$ landcover_lookup $raster < positions.txt"
status=0
"$landcover_lookup" "$raster" < positions.txt 2>&1 || status=$?
echo "exit status $status (line 5 is not a position)"
