#!/usr/bin/env bash
# The benchmarks, in one command:
#
#   bench/run.sh
#
# Builds the tools and the reference programs in release mode (in
# build/bench, or $TERRAIN_BENCH_BUILD), makes the data in a fresh temporary
# directory (a full-size sparse raster, an empty and a populated work tree),
# checks that every reference does the same work as the tool it stands for,
# then times both in the same run and prints one table: each case, the
# reference, both figures, their ratio and whether the target is met.
# Progress goes to standard error, the table to standard output.
#
# TERRAIN_BENCH_TRACE_PROBES=1 also compares, under strace, every path the
# sweep probes with the reference's; it is off by default because tracing
# 200,000 system calls takes minutes.
#
# Whole-process timings use hyperfine (Debian package hyperfine), the
# in-process one Google Benchmark (libbenchmark-dev), the second lookup
# reference gdallocationinfo (gdal-bin). A missing tool skips only its rows,
# saying which package brings it; nothing is installed from here.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TERRAIN_BENCH_BUILD:-$root/build/bench}

# Warm-up runs, runs per round and rounds (even, so that each order comes
# equally often) per case. Lookups take about a millisecond and are noisy, so
# many; a sweep takes a fraction of a second and the populated run about one.
# The checks below have already run every program once, so the caches are
# warm before the first round.
readonly LOOKUP_WARMUP=20 LOOKUP_RUNS=200 LOOKUP_ROUNDS=6
readonly GDAL_WARMUP=2 GDAL_RUNS=20 GDAL_ROUNDS=1
readonly SWEEP_WARMUP=1 SWEEP_RUNS=5 SWEEP_ROUNDS=4
readonly DRIVER_WARMUP=0 DRIVER_RUNS=2 DRIVER_ROUNDS=4

readonly RASTER_BYTES=933120000 # 43200 columns by 21600 rows, one byte each
readonly BUCKETS=67994          # buckets of a full sweep
readonly PRESENT_TILES=500      # tiles of the populated work tree
readonly MIB_KIB=1024
readonly RSS_LIMIT_KIB=$((4 * MIB_KIB))

say() { printf '== %s\n' "$*" >&2; }
die() {
  printf 'bench: %s\n' "$*" >&2
  exit 1
}
have() { command -v "$1" >/dev/null 2>&1; }
# A command line for hyperfine's shell-less mode, each word quoted.
quoted() {
  local word line=""
  for word in "$@"; do line+="${line:+ }$(printf '%q' "$word")"; done
  printf '%s' "$line"
}

# ---------------------------------------------------------------- the build
have cmake || die "cmake not found (Debian package cmake)"
mkdir -p "$build"
configure=(-S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
  -DBUILD_TESTING=OFF -DTERRAIN_BENCHMARKS=ON)
if [[ ! -f $build/CMakeCache.txt ]] && have ninja; then
  configure+=(-G Ninja)
fi
say "building in $build"
if ! { cmake "${configure[@]}" && cmake --build "$build" --parallel; } \
  >"$build/bench-build.log" 2>&1; then
  tail -n 30 "$build/bench-build.log" >&2
  die "the build failed; the whole log is $build/bench-build.log"
fi

tile_batch=$build/tile_batch/tile_batch
lookup=$build/landcover/landcover_lookup
lookup_shared=$build/bench/landcover_lookup_shared_runtime
ref_lookup=$build/bench/ref_lookup
ref_sweep=$build/bench/ref_sweep
ref_driver=$build/bench/ref_driver
peak_rss=$build/bench/peak_rss
valueat_bench=$build/bench/valueat_bench
for program in "$tile_batch" "$lookup" "$ref_lookup" "$ref_sweep" \
  "$ref_driver" "$peak_rss"; do
  [[ -x $program ]] || die "$program was not built"
done

# ----------------------------------------------------------------- the data
tmp=$(mktemp -d "${TMPDIR:-/tmp}/terrain-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
run=$tmp/run # the current directory of every timed program
mkdir -p "$run/out"
cd "$run"

say "making a full-size sparse raster in $tmp"
raster=$tmp/landcover.raster
truncate -s "$RASTER_BYTES" "$raster"
# Check positions, each well inside its cell so that no tool's rounding at a
# cell edge matters: longitude, latitude, the cell's byte offset (row * 43200
# + column, rows from 90 southward, 120 cells a degree) and the code written
# there. The last lies on a cell left empty.
checks=(
  "-122.4958 37.7458 270870900 16"  # San Francisco Bay: the timed position
  "2.3458 48.8542 213300281 1"      # Paris
  "0.0042 -89.9958 933098400 24"    # the last row, at the south pole
  "-179.9958 89.9958 0 20"          # the first byte of the file
  "45.0042 0.0042 466565400 0"      # an empty cell
)
for check in "${checks[@]}"; do
  read -r _ _ offset code <<<"$check"
  # shellcheck disable=SC2059 # the format is the octal escape of the code
  printf "\\$(printf '%03o' "$code")" |
    dd of="$raster" bs=1 seek="$offset" conv=notrunc status=none
done
read -r timed_lon timed_lat _ _ <<<"${checks[0]}"

# The same raster for GDAL: origin -180/90, 1/120-degree cells, Byte, raw.
vrt=$tmp/landcover.vrt
cat >"$vrt" <<EOF
<VRTDataset rasterXSize="43200" rasterYSize="21600">
  <GeoTransform>-180.0, 0.008333333333333333, 0.0, 90.0, 0.0, -0.008333333333333333</GeoTransform>
  <VRTRasterBand dataType="Byte" band="1" subClass="VRTRawRasterBand">
    <SourceFilename relativeToVRT="1">$(basename "$raster")</SourceFilename>
    <ImageOffset>0</ImageOffset>
    <PixelOffset>1</PixelOffset>
    <LineOffset>43200</LineOffset>
  </VRTRasterBand>
</VRTDataset>
EOF

say "making the work trees"
mkdir -p empty/DEM-3
# The populated tree holds every 135th bucket of the sweep, half of them as
# .arr and half as .arr.gz; the paths come from the reference's sweep, and
# the checks below prove tile_batch finds exactly these tiles.
"$ref_sweep" --list populated/ |
  awk -v n="$PRESENT_TILES" -v every=$((BUCKETS / PRESENT_TILES)) '
    (NR - 1) % every == 0 && count < n { count++; print (count % 2 ? $0 : $0 ".gz") }' \
    >"$tmp/present.txt"
sed 's|/[^/]*$||' "$tmp/present.txt" | sort -u | xargs mkdir -p
xargs touch <"$tmp/present.txt"
[[ $(wc -l <"$tmp/present.txt") -eq $PRESENT_TILES ]] ||
  die "could not pick $PRESENT_TILES tiles"
cp "$build/bench/success_builder" ./construct

# --------------------------------------------------------------- the checks
# A reference is only worth its ratio when it does the same work: same
# output, same cells, same probes, same builds.
say "checking that the references do the same work"
for check in "${checks[@]}"; do
  read -r lon lat _ code <<<"$check"
  ours=$("$lookup" "$raster" "$lon" "$lat")
  theirs=$("$ref_lookup" "$raster" "$lon" "$lat")
  [[ $ours == "$theirs" ]] ||
    die "landcover_lookup and ref_lookup differ at $lon $lat"
  [[ $ours == *"Value is $code "* ]] ||
    die "landcover_lookup reads the wrong cell at $lon $lat"
done

"$tile_batch" empty/ out/ >"$tmp/sweep.tile_batch"
"$ref_sweep" empty/ >"$tmp/sweep.ref"
cmp -s "$tmp/sweep.tile_batch" "$tmp/sweep.ref" ||
  die "tile_batch and ref_sweep print different traces"
[[ $(wc -l <"$tmp/sweep.ref") -eq $BUCKETS ]] ||
  die "the sweep did not visit $BUCKETS buckets"

"$tile_batch" populated/ out/ >"$tmp/driver.tile_batch"
"$ref_driver" populated/ out/ >"$tmp/driver.ref"
cmp -s "$tmp/driver.tile_batch" "$tmp/driver.ref" ||
  die "tile_batch and ref_driver print different runs"
[[ $(grep -c '^\./construct ' "$tmp/driver.ref") -eq $PRESENT_TILES ]] ||
  die "the populated run did not build $PRESENT_TILES tiles"

# The probed paths themselves, from the system calls, on request.
probes_of() {
  strace -o "$tmp/strace.out" "$@" >/dev/null
  grep -o '"[^"]*DEM-3/[^"]*"' "$tmp/strace.out"
}
if [[ ${TERRAIN_BENCH_TRACE_PROBES:-0} != 1 ]]; then
  : # the trace and the populated run above already tie the paths together
elif have strace; then
  say "comparing the probed paths under strace (slow)"
  probes_of "$tile_batch" empty/ out/ >"$tmp/probes.tile_batch"
  probes_of "$ref_sweep" empty/ >"$tmp/probes.ref"
  cmp -s "$tmp/probes.tile_batch" "$tmp/probes.ref" ||
    die "tile_batch and ref_sweep probe different paths"
  [[ $(wc -l <"$tmp/probes.ref") -eq $((2 * BUCKETS)) ]] ||
    die "the sweep did not make $((2 * BUCKETS)) file status queries"
else
  say "strace not installed (Debian package strace): probed paths not compared"
fi

gdal_values_match=unknown
if have gdallocationinfo; then
  gdal_values_match=yes
  for check in "${checks[@]}"; do
    read -r lon lat _ code <<<"$check"
    value=$(gdallocationinfo -valonly -geoloc "$vrt" "$lon" "$lat" 2>/dev/null)
    [[ $value == "$code" ]] || gdal_values_match=no
  done
fi

# --------------------------------------------------------------- the timing
rows=()
# row <case> <reference> <ours> <reference figure> <ratio> <target> <met>
row() {
  local IFS='|'
  rows+=("$*")
}
skip() { row "$1" "$2" "skipped: $3 not installed (Debian package $4)" "" "" "$5" "-"; }

# compare <warmup> <runs> <rounds> <output> <reference> <command>...
# Times the reference and the commands with hyperfine in <rounds> rounds of
# <runs> runs each (after <warmup> runs), the order reversed every other round
# so that a change in the machine's load weighs on all of them alike. Sets
# `times` (each one's median over the rounds of its median run, in seconds,
# reference first) and `ratios` (each command's median over the rounds of its
# round's ratio to the reference; ratios[0] is 1).
compare() {
  local warmup=$1 runs=$2 rounds=$3 output=$4
  shift 4
  local commands=("$@") count=$# round i
  local order ordered
  : >"$tmp/rounds.txt"
  for ((round = 0; round < rounds; round++)); do
    order=() ordered=()
    for ((i = 0; i < count; i++)); do
      ((round % 2 == 0)) && order+=("$i") || order+=($((count - 1 - i)))
    done
    for i in "${order[@]}"; do ordered+=("${commands[i]}"); done
    hyperfine -N --style basic --warmup "$warmup" --runs "$runs" \
      --output="$output" --export-csv "$tmp/hyperfine.csv" "${ordered[@]}" >&2
    # One line per command: round, command number, median seconds.
    awk -F, -v round="$round" -v order="${order[*]}" '
      BEGIN { split(order, o, " ") }
      NR == 1 { for (i = 1; i <= NF; i++) if ($i == "median") m = i; next }
      { print round, o[NR - 1], $m }' "$tmp/hyperfine.csv" >>"$tmp/rounds.txt"
  done
  times=() ratios=()
  for ((i = 0; i < count; i++)); do
    times+=("$(awk -v i="$i" '$2 == i { print $3 }' "$tmp/rounds.txt" | median)")
    ratios+=("$(awk -v i="$i" '{ t[$1, $2] = $3 }
      END { for (r = 0; (r, 0) in t; r++) print t[r, i] / t[r, 0] }' \
      "$tmp/rounds.txt" | median)")
  done
}
# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
# Human-readable time from seconds.
show() {
  awk -v s="$1" 'BEGIN {
    if (s < 0.01) printf "%.3f ms", s * 1000
    else if (s < 1) printf "%.1f ms", s * 1000
    else printf "%.2f s", s }'
}
fixed() { awk -v r="$1" 'BEGIN { printf "%.3f", r }'; }
at_most() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "yes" : "no") }'; }

lookup_case="landcover_lookup, one process per lookup"
lookup_reference="ref_lookup (C, pread)"
if have hyperfine; then
  say "timing one lookup per process"
  compare "$LOOKUP_WARMUP" "$LOOKUP_RUNS" "$LOOKUP_ROUNDS" null \
    "$(quoted "$ref_lookup" "$raster" "$timed_lon" "$timed_lat")" \
    "$(quoted "$lookup" "$raster" "$timed_lon" "$timed_lat")" \
    "$(quoted "$lookup_shared" "$raster" "$timed_lon" "$timed_lat")"
  lookup_time=${times[1]}
  r=$(fixed "${ratios[1]}")
  row "$lookup_case" "$lookup_reference" "$(show "${times[1]}")" \
    "$(show "${times[0]}")" "$r" "<= 1.3" "$(at_most "$r" 1.3)"
  row "the same, linked to the shared C++ runtime (for comparison)" \
    "$lookup_reference" "$(show "${times[2]}")" "$(show "${times[0]}")" \
    "$(fixed "${ratios[2]}")" "none" "-"
else
  skip "$lookup_case" "$lookup_reference" hyperfine hyperfine "<= 1.3"
fi

gdal_case="the same lookup; same value as GDAL at ${#checks[@]} positions: $gdal_values_match"
gdal_reference="gdallocationinfo -valonly -geoloc on a VRT"
gdal_target="<= 0.02 (50x faster)"
if ! have gdallocationinfo; then
  skip "the same lookup" "$gdal_reference" gdallocationinfo gdal-bin "$gdal_target"
elif ! have hyperfine; then
  skip "$gdal_case" "$gdal_reference" hyperfine hyperfine "$gdal_target"
else
  say "timing gdallocationinfo"
  # Against the lookup's figure from its many runs above: a few runs beside
  # GDAL's would give a much noisier one, and the target is a factor of 50.
  compare "$GDAL_WARMUP" "$GDAL_RUNS" "$GDAL_ROUNDS" null \
    "$(quoted gdallocationinfo -valonly -geoloc "$vrt" "$timed_lon" "$timed_lat")"
  r=$(awk -v a="$lookup_time" -v b="${times[0]}" 'BEGIN { printf "%.3f", a / b }')
  met=$(at_most "$r" 0.02)
  [[ $gdal_values_match == yes ]] || met=no
  row "$gdal_case" "$gdal_reference" "$(show "$lookup_time")" \
    "$(show "${times[0]}")" \
    "$r ($(awk -v a="$lookup_time" -v b="${times[0]}" 'BEGIN { printf "%.0f", b / a }')x faster)" \
    "$gdal_target" "$met"
fi

valueat_case="LandCover::valueAt in one process, random positions"
valueat_reference="pread loop on the same offsets"
if [[ -x $valueat_bench ]]; then
  say "timing valueAt in one process (Google Benchmark)"
  "$valueat_bench" "$tmp" >"$tmp/valueat.txt" 2>&1 ||
    die "valueat_bench failed: $(tail -n 3 "$tmp/valueat.txt")"
  # valueAt/pread: <valueAt> ns / <pread> ns = <ratio>
  read -r ours theirs r < <(awk '/^valueAt\/pread:/ { print $2, $5, $8 }' "$tmp/valueat.txt")
  row "$valueat_case" "$valueat_reference" "$ours ns" "$theirs ns" "$r" \
    "<= 2.5" "$(at_most "$r" 2.5)"
else
  skip "$valueat_case" "$valueat_reference" "Google Benchmark" \
    libbenchmark-dev "<= 2.5"
fi

sweep_case="tile_batch full sweep, empty work tree, output to a file"
sweep_reference="ref_sweep (C: same stats, flushed lines)"
driver_case="tile_batch, $PRESENT_TILES present tiles, builder prints only the success line"
driver_reference="ref_driver (C: system() and fgets)"
if have hyperfine; then
  say "timing the full sweep"
  compare "$SWEEP_WARMUP" "$SWEEP_RUNS" "$SWEEP_ROUNDS" "$tmp/trace.out" \
    "$(quoted "$ref_sweep" empty/)" "$(quoted "$tile_batch" empty/ out/)"
  r=$(fixed "${ratios[1]}")
  row "$sweep_case" "$sweep_reference" "$(show "${times[1]}")" \
    "$(show "${times[0]}")" "$r" "<= 1.3" "$(at_most "$r" 1.3)"

  say "timing the populated work tree"
  compare "$DRIVER_WARMUP" "$DRIVER_RUNS" "$DRIVER_ROUNDS" "$tmp/trace.out" \
    "$(quoted "$ref_driver" populated/ out/)" \
    "$(quoted "$tile_batch" populated/ out/)"
  r=$(fixed "${ratios[1]}")
  row "$driver_case" "$driver_reference" "$(show "${times[1]}")" \
    "$(show "${times[0]}")" "$r" "<= 0.8" "$(at_most "$r" 0.8)"
else
  skip "$sweep_case" "$sweep_reference" hyperfine hyperfine "<= 1.3"
  skip "$driver_case" "$driver_reference" hyperfine hyperfine "<= 0.8"
fi

say "measuring peak resident memory"
# peak_rss prints the figure in KiB; the C references' figures are context.
kib() { "$peak_rss" "$@"; }
mib() { awk -v k="$1" -v m="$MIB_KIB" 'BEGIN { printf "%.2f MiB", k / m }'; }
rss_row() {
  local name=$1 ours=$2 theirs=$3 reference=$4
  row "peak resident memory, $name" "$reference" "$(mib "$ours")" \
    "$(mib "$theirs")" "-" "<= 4 MiB" \
    "$( ((ours <= RSS_LIMIT_KIB)) && echo yes || echo no)"
}
rss_row "landcover_lookup, full-size raster" \
  "$(kib /dev/null "$lookup" "$raster" "$timed_lon" "$timed_lat")" \
  "$(kib /dev/null "$ref_lookup" "$raster" "$timed_lon" "$timed_lat")" \
  "ref_lookup, for scale"
rss_row "tile_batch, full sweep" \
  "$(kib "$tmp/trace.out" "$tile_batch" empty/ out/)" \
  "$(kib "$tmp/trace.out" "$ref_sweep" empty/)" "ref_sweep, for scale"
rss_row "tile_batch, $PRESENT_TILES builds" \
  "$(kib "$tmp/trace.out" "$tile_batch" populated/ out/)" \
  "$(kib "$tmp/trace.out" "$ref_driver" populated/ out/)" "ref_driver, for scale"

# ---------------------------------------------------------------- the table
cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
compiler=$(awk -F= '/^CMAKE_CXX_COMPILER:/ { print $2 }' "$build/CMakeCache.txt")
printf 'Machine: %s CPUs, %s; kernel %s; %s\n\n' "$(nproc)" "${cpu:-unknown CPU}" \
  "$(uname -r)" "$("${compiler:-c++}" --version | head -n 1)"
printf '| case | reference | ours | reference figure | ratio (ours / reference) | target | met |\n'
printf '|---|---|---|---|---|---|---|\n'
for line in "${rows[@]}"; do
  printf '| %s |\n' "${line//|/ | }"
done
printf '\nFigures are medians. A ratio is the median, over rounds run in\n'
printf 'alternating order, of the round'"'"'s ours / reference; for GDAL it is\n'
printf 'the ratio of the two medians.\n'
