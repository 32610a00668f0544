#!/bin/sh
# Makes the picture of a sample run's map, docs/sample_map.png: a sweep with
# --keep-going and --map over the bundled sample tiles and, around them,
# tiles made up where the Arctic has land, built by a builder that fails one
# strip of them (as one bad source strip would), rendered by rsvg-convert.
#   sample_map.sh <tile_batch> <output.png> [<scratch directory>]
set -eu
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
tile_batch=$(absolute "$1")
output=$(absolute "$2")
sample_dir=$(cd "$(dirname "$0")" && pwd)
scratch=${3:-$(mktemp -d)}
# The picture's scale: the map's 4-pixel rows become 3 pixels.
zoom=0.75

command -v rsvg-convert >/dev/null ||
  { echo "sample_map.sh: rsvg-convert not found (Debian package librsvg2-bin)" >&2; exit 1; }
rm -rf "$scratch/map_run"
mkdir -p "$scratch/map_run"
cd "$scratch/map_run"
cp -R "$sample_dir/work" work
# A builder that fails the tiles from longitude -42 to -40 between latitudes
# 72 and 79, and builds every other.
cat > construct <<'EOF'
#!/bin/sh
lon=$(( ($3 >> 14) - 180 ))
lat=$(( (($3 >> 6) & 255) - 90 ))
if [ "$lon" -ge -42 ] && [ "$lon" -lt -40 ] && [ "$lat" -ge 72 ] && [ "$lat" -lt 79 ]; then
  echo "elevation data of tile $3 is broken"
  exit 1
fi
echo "[Finished successfully]"
EOF
chmod +x construct

# Every bucket of the sweep, from the trace of a sweep over an empty tree,
# with the 14 buckets the sweep never visits at -160 to -154 of its first
# row (north Alaska); each becomes a tile where land lies, roughly.
mkdir -p empty/DEM-3
"$tile_batch" empty/ out/ 2>/dev/null |
  awk -F'[ :,]+' '
    function land(lon, lat) {
      if (lat < 71.5 && lon >= -166 && lon < -141) return 1           # Alaska
      if (lat < 74 && lon >= -125 && lon < -100) return 1             # Banks, Victoria
      if (lat < 73.5 && lon >= -90 && lon < -66) return 1             # Baffin
      if (lat >= 76 && lat < 83 && lon >= -90 && lon < -62) return 1  # Ellesmere
      if (lat < 72 && lon >= -55 && lon < -22) return 1               # Greenland
      if (lat >= 72 && lat < 80 && lon >= -68 && lon < -19) return 1
      if (lat >= 80 && lat < 84 && lon >= -60 && lon < -20) return 1
      if (lat >= 76 && lat < 81 && lon >= 10 && lon < 28) return 1    # Svalbard
      if (lat >= 80 && lat < 82 && lon >= 45 && lon < 65) return 1    # Franz Josef Land
      if (lat < 77 && lon >= 52 && lon < 60) return 1                 # Novaya Zemlya
      if (lat < 78 && lon >= 90 && lon < 115) return 1                # Taymyr
      return 0
    }
    function tile(lon, x, lat, y,   tenLon, tenLat, ew, ns) {
      tenLon = lon >= 0 ? int(lon / 10) * 10 : -int((-lon + 9) / 10) * 10
      tenLat = int(lat / 10) * 10
      ew = tenLon < 0 ? "w" : "e"
      ns = "n"
      printf "work/DEM-3/%s%03d%s%02d/%s%03d%s%02d/%d.arr\n", ew, tenLon < 0 ? -tenLon : tenLon,
        ns, tenLat, ew, lon < 0 ? -lon : lon, ns, lat,
        (lon + 180) * 16384 + (lat + 90) * 64 + y * 8 + x
    }
    BEGIN {
      for (lon = -160; lon < -153; lon++) for (x = 0; x < 2; x++) tile(lon, x, 68, 6)
    }
    $1 == "Bucket" && land($3, $5) { tile($3, $4, $5, $6) }' > tiles.txt
sed 's|/[^/]*$||' tiles.txt | sort -u | xargs mkdir -p
xargs touch < tiles.txt

status=0
"$tile_batch" --keep-going --map map.svg work/ out/ > sweep.log 2> sweep.err || status=$?
tail -n 1 sweep.err
[ "$status" -eq 255 ] || { echo "sample_map.sh: the sweep ended with $status" >&2; exit 1; }
rsvg-convert --zoom="$zoom" "$scratch/map_run/map.svg" -o "$output"
echo "sample_map.sh: wrote $output"
