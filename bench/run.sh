#!/usr/bin/env bash
# The benchmarks, in one command:
#
#   bench/run.sh
#
# Builds the tools and the reference programs in release mode (in
# build/bench, or $TERRAIN_BENCH_BUILD), makes the data in a fresh temporary
# directory (a full-size raster of varying cells, random positions, an empty
# and a populated work tree), checks that every reference gives the same
# answers as the tool it stands for, then times both in the same run and
# prints one table: each case, the reference, both figures, their ratio, the
# target and whether it is met. Below it: the cost per position of each way
# of looking up, the checks made, the rows skipped and why.
#
# Only the table goes to standard output; hyperfine's and Google Benchmark's
# raw output, the build and the details of every check go to the log
# (build/bench/bench.log), on a terminal with one progress line meanwhile.
# The exit status is 1 when a check failed or a target was missed.
#
# Outside tools, each optional: hyperfine (Debian package hyperfine) and
# python3 time whole processes, Google Benchmark (libbenchmark-dev) the
# in-process lookup; gdallocationinfo (gdal-bin), rasterio (python3-rasterio),
# numpy (python3-numpy) and GNU parallel (parallel) are references or the
# parallel run, strace
# (strace) counts system calls. A missing one skips only its rows, naming the
# package; nothing is installed from here.
#
# TERRAIN_BENCH_STRACE=0 skips the system call counts: tracing the 400,000
# calls of two sweeps takes a minute or two.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TERRAIN_BENCH_BUILD:-$root/build/bench}
log=$build/bench.log

# Warm-up runs, runs per round and rounds per comparison (even where there
# is more than one, so that each order comes equally often). One-position
# lookups take about a millisecond and are noisy, so many; a batch of
# 1,000,000 positions takes seconds. The checks have already run every
# program at least once, so the page cache holds the raster before any round.
readonly LOOKUP_WARMUP=20 LOOKUP_RUNS=200 LOOKUP_ROUNDS=6
readonly GDAL_WARMUP=2 GDAL_RUNS=20 GDAL_ROUNDS=1
readonly BATCH_WARMUP=1 BATCH_RUNS=2 BATCH_ROUNDS=4
readonly GIS_WARMUP=0 GIS_RUNS=2 GIS_ROUNDS=2
readonly PARALLEL_WARMUP=0 PARALLEL_RUNS=2 PARALLEL_ROUNDS=2
readonly SWEEP_WARMUP=1 SWEEP_RUNS=5 SWEEP_ROUNDS=4
readonly DRIVER_WARMUP=0 DRIVER_RUNS=2 DRIVER_ROUNDS=4
readonly SPREAD_WARMUP=0 SPREAD_RUNS=2 SPREAD_ROUNDS=2
# Each cold run reads the raster's pages from the disk anew.
readonly COLD_RUNS=2 COLD_ROUNDS=2

readonly BATCH_POSITIONS=1000000    # the batch form's own rows
readonly GIS_POSITIONS=100000       # GDAL and rasterio: 15-75 us a position
readonly PARALLEL_POSITIONS=5000000 # enough that parallel's start-up fades
readonly PARALLEL_MAX_JOBS=8
# Clustered positions, as people sample them: a 0.5-degree box over the San
# Francisco Bay, and a track that moves up to 0.02 degree (2.4 cells) each
# way at every step, from the same place.
readonly BOX_POSITIONS=100000 BOX_AREA="-122.6 37.5 0.5"
readonly TRACK_POSITIONS=1000000 TRACK_START="-122.4 37.8" TRACK_STEP=0.02
readonly BUCKETS=67994     # buckets of a full sweep
readonly LAST_BUCKET=2960632 # index of the sweep's last bucket, at the pole
readonly PRESENT_TILES=500 # tiles of the populated work tree
# The map of --map over a tree with data in every bucket of the sweep: a
# few MB, so that a browser opens it and a reload follows a run.
readonly MAP_LIMIT_MIB=8
# The spread builds: tiles whose builder takes BUILD_SECONDS (a sleep, so
# the jobs need no CPU of their own), built by a sweep or SPREAD_JOBS at once.
readonly SPREAD_TILES=64 BUILD_SECONDS=0.1 SPREAD_JOBS=8
readonly MIB_KIB=1024
readonly RSS_LIMIT_KIB=$((4 * MIB_KIB))
# The raster of make_raster.c: cell (column, row) holds
# (column + RASTER_ROW_STEP * row) mod RASTER_CODES.
readonly RASTER_ROW_STEP=7 RASTER_CODES=29
readonly RASTER_BYTES=933120000
# System calls of one build under strace -f, as measured on the code that
# truncated the report in place: tile_batch's own calls, those of its
# spawned child before the exec (122 of them sigaction calls, posix_spawn
# resetting every signal) and the success builder's. A build may cost at
# most one unlink and one open more.
readonly BASELINE_CALLS_PER_BUILD=178
readonly EXTRA_CALLS_PER_BUILD=2
# Calls of a sweep besides its trace writes and probes: start-up and exit
# only. One more call per bucket would add 67,994.
readonly SWEEP_OTHER_CALLS_LIMIT=1000

# ------------------------------------------------------------------ helpers
mkdir -p "$build"
: >"$log"
on_terminal=0
[[ -t 2 ]] && on_terminal=1
# The step under way: a line in the log, and on a terminal one line kept up
# to date on standard error.
progress() {
  printf '\n== %s (at %d s)\n' "$*" "$SECONDS" >>"$log"
  ((on_terminal)) && printf '\r\033[K%s' "$*" >&2
  return 0
}
progress_done() {
  ((on_terminal)) && printf '\r\033[K' >&2
  return 0
}
die() {
  progress_done
  printf 'bench: %s (log: %s)\n' "$*" "$log" | tee -a "$log" >&2
  exit 1
}
have() { command -v "$1" >/dev/null 2>&1; }
# why_missing <command> <package> [<command> <package>]...: prints why a row
# cannot run, or nothing when every command is installed.
why_missing() {
  local reasons=()
  while (($#)); do
    have "$1" || reasons+=("$1 not installed (Debian package $2)")
    shift 2
  done
  local IFS=';'
  printf '%s' "${reasons[*]}"
}
# A command line for hyperfine, each word quoted.
quoted() {
  local word line=""
  for word in "$@"; do line+="${line:+ }$(printf '%q' "$word")"; done
  printf '%s' "$line"
}

# ---------------------------------------------------------------- the build
have cmake || die "cmake not found (Debian package cmake)"
configure=(-S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
  -DBUILD_TESTING=OFF -DTERRAIN_BENCHMARKS=ON)
if [[ ! -f $build/CMakeCache.txt ]] && have ninja; then
  configure+=(-G Ninja)
fi
progress "building in $build"
if ! { cmake "${configure[@]}" && cmake --build "$build" --parallel; } \
  >>"$log" 2>&1; then
  tail -n 30 "$log" >&2
  die "the build failed"
fi

# Where the build put each program, as CMake wrote it at generation time.
declare -A program=()
while IFS='=' read -r name path; do
  program[$name]=$path
done <"$build/bench/programs.txt"
for name in tile_batch landcover_lookup landcover_lookup_shared_runtime \
  ref_lookup ref_batch_lookup ref_sweep ref_driver success_builder \
  make_raster make_positions evict peak_rss; do
  [[ -x ${program[$name]:-} ]] || die "$name was not built"
done
tile_batch=${program[tile_batch]}
lookup=${program[landcover_lookup]}
ref_lookup=${program[ref_lookup]}
ref_batch=${program[ref_batch_lookup]}
ref_sweep=${program[ref_sweep]}
ref_driver=${program[ref_driver]}
peak_rss=${program[peak_rss]}

# Debian's rasterio belongs to the system Python, which need not be the
# first python3 on PATH.
rasterio_python=""
for candidate in python3 /usr/bin/python3; do
  if have "$candidate" && "$candidate" -c 'import rasterio' 2>/dev/null; then
    rasterio_python=$candidate
    break
  fi
done

# numpy too: Debian's python3-numpy belongs to the system Python.
numpy_python=""
for candidate in python3 /usr/bin/python3; do
  if have "$candidate" && "$candidate" -c 'import numpy' 2>/dev/null; then
    numpy_python=$candidate
    break
  fi
done

# ----------------------------------------------------------------- the data
tmp=$(mktemp -d "${TMPDIR:-/tmp}/terrain-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
run=$tmp/run # the current directory of every timed program
mkdir -p "$run/out"
cd "$run"

progress "making a full-size raster and random positions in $tmp"
raster=$tmp/landcover.raster
"${program[make_raster]}" "$raster" || die "cannot make the raster"
positions=$tmp/positions.txt
"${program[make_positions]}" "$BATCH_POSITIONS" 1 >"$positions"
gis_positions=$tmp/gis_positions.txt
head -n "$GIS_POSITIONS" "$positions" >"$gis_positions"
parallel_positions=$tmp/parallel_positions.txt
"${program[make_positions]}" "$PARALLEL_POSITIONS" 2 >"$parallel_positions"
box_positions=$tmp/box_positions.txt
# shellcheck disable=SC2086 # the area is three words
"${program[make_positions]}" "$BOX_POSITIONS" 3 box $BOX_AREA >"$box_positions"
track_positions=$tmp/track_positions.txt
# shellcheck disable=SC2086
"${program[make_positions]}" "$TRACK_POSITIONS" 4 track $TRACK_START \
  "$TRACK_STEP" >"$track_positions"

# The same raster for GDAL and rasterio: origin -180/90, 1/120-degree cells,
# Byte, raw.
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

progress "making the work trees"
mkdir -p empty/DEM-3
# The populated tree holds every 135th bucket of the sweep, half of them as
# .arr and half as .arr.gz; the paths come from the reference's sweep, and
# the checks below prove tile_batch finds exactly these tiles.
"$ref_sweep" --list empty/ >"$tmp/sweep_paths.txt"
sed 's|^empty/|populated/|' "$tmp/sweep_paths.txt" |
  awk -v n="$PRESENT_TILES" -v every=$((BUCKETS / PRESENT_TILES)) '
    (NR - 1) % every == 0 && count < n { count++; print (count % 2 ? $0 : $0 ".gz") }' \
    >"$tmp/present.txt"
sed 's|/[^/]*$||' "$tmp/present.txt" | sort -u | xargs mkdir -p
xargs touch <"$tmp/present.txt"
[[ $(wc -l <"$tmp/present.txt") -eq $PRESENT_TILES ]] ||
  die "could not pick $PRESENT_TILES tiles"
cp "${program[success_builder]}" ./construct
# The full tree holds a tile in every bucket of the sweep, for the size of
# its map.
sed 's|^empty/|full/|' "$tmp/sweep_paths.txt" >"$tmp/full.txt"
sed 's|/[^/]*$||' "$tmp/full.txt" | sort -u | xargs mkdir -p
xargs touch <"$tmp/full.txt"
# The spread builds run in a directory of their own, with the slow builder,
# over every 1000th bucket of the sweep.
spread=$tmp/spread
mkdir -p "$spread/out"
sed 's|^empty/|tiles/|' "$tmp/sweep_paths.txt" |
  awk -v n="$SPREAD_TILES" -v every=$((BUCKETS / SPREAD_TILES)) '
    (NR - 1) % every == 0 && count < n { count++; print }' >"$tmp/spread_tiles.txt"
(cd "$spread" && sed 's|/[^/]*$||' "$tmp/spread_tiles.txt" | sort -u | xargs mkdir -p &&
  xargs touch <"$tmp/spread_tiles.txt")
printf '#!/bin/sh\nsleep %s\necho "[Finished successfully]"\n' "$BUILD_SECONDS" \
  >"$spread/construct"
chmod +x "$spread/construct"
[[ $(tail -n 1 "$tmp/sweep_paths.txt") == */$LAST_BUCKET.arr ]] ||
  die "the sweep's last bucket is not $LAST_BUCKET"

# ------------------------------------------------------------------- tables
# Rows go to the table of the program they measure: section=landcover_lookup
# or section=tile_batch.
section=landcover_lookup
declare -A rows=()  # section -> its rows, case|against|ours|theirs|ratio|target|met
costs=()   # way of looking up|positions|time per position
checks=()  # one line per check made before timing
skip_reasons=()     # why rows were skipped, in order
declare -A skipped=() # reason -> the rows it skipped
failures=()         # one line per row whose check failed
failed=0
# row <case> <against> <ours> <theirs> <ratio> <target> <met>
row() {
  local IFS='|'
  rows[$section]+="$*"$'\n'
  [[ $7 != no ]] || failed=1
}
# skip_row <case> <against> <target> <reason>
skip_row() {
  row "$1" "$2" - - - "$3" skipped
  [[ -n ${skipped[$4]:-} ]] || skip_reasons+=("$4")
  local which=$1
  [[ $2 == - ]] || which+=" vs $2"
  skipped[$4]+="${skipped[$4]:+; }$which"
}
# fail_row <case> <against> <target> <reason>: a check failed, so the row
# was not timed.
fail_row() {
  row "$1" "$2" - - - "$3" no
  failures+=("$1 vs $2: $4")
}
cost() {
  local IFS='|'
  costs+=("$*")
}
checked() { checks+=("$*"); }
# first <text>...: prints the first non-empty argument; false when all are
# empty.
first() {
  local text
  for text in "$@"; do
    [[ -n $text ]] && printf '%s' "$text" && return 0
  done
  return 1
}
# can_time <case> <reference> <target> <missing> <problem>: true when the row
# can be timed. Otherwise adds it, skipped for <missing> (a tool or feature
# not there) or failed for <problem> (a check that did not pass), and is
# false.
can_time() {
  if [[ -n $4 ]]; then
    skip_row "$1" "$2" "$3" "$4"
    return 1
  fi
  if [[ -n $5 ]]; then
    fail_row "$1" "$2" "$3" "$5"
    return 1
  fi
}
# 1000000 -> 1,000,000
grouped() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }

# Human-readable time from seconds.
show() {
  awk -v s="$1" 'BEGIN {
    if (s < 1e-6) printf "%.0f ns", s * 1e9
    else if (s < 1e-3) printf "%.2f us", s * 1e6
    else if (s < 0.01) printf "%.3f ms", s * 1000
    else if (s < 1) printf "%.1f ms", s * 1000
    else printf "%.2f s", s }'
}
fixed() { awk -v r="$1" 'BEGIN { printf "%.3f", r }'; }
# A ratio below 1 as the fraction it is: 0.085 -> "1/11.8".
fraction() { awk -v r="$1" 'BEGIN { printf "1/%.1f", 1 / r }'; }
at_most() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "yes" : "no") }'; }
below() { awk -v r="$1" -v t="$2" 'BEGIN { print (r < t ? "yes" : "no") }'; }
per() { awk -v s="$1" -v n="$2" 'BEGIN { print s / n }'; }
mib() { awk -v k="$1" -v m="$MIB_KIB" 'BEGIN { printf "%.2f MiB", k / m }'; }
# Prints one table, its columns padded to line up in a terminal.
print_table() {
  printf '%s\n' "$@" | awk -F'|' '
    { line[NR] = $0; for (i = 1; i <= NF; i++) if (length($i) > w[i]) w[i] = length($i) }
    END {
      for (n = 1; n <= NR; n++) {
        split(line[n], f, "|"); out = "|"
        for (i = 1; i <= length(w); i++) out = out sprintf(" %-*s |", w[i], f[i])
        print out
        if (n == 1) {
          out = "|"
          for (i = 1; i <= length(w); i++) { d = ""; while (length(d) < w[i] + 2) d = d "-"; out = out d "|" }
          print out
        }
      }
    }'
}

# ------------------------------------------------------------------ timing
# compare <mode> <warmup> <runs> <rounds> <output> <name> <command> \
#         [<name> <command>]...
# Times the commands with hyperfine, the first being the reference, and sets
# seconds[<name>] (median time) and ratio[<name>] (to the reference), as
# rounds.py sums them up. <mode> is "direct" for commands run without a
# shell (hyperfine -N: a shell's start would be most of a 1 ms lookup) or
# "shell" for commands with a redirection. Each command's standard output
# goes to <output>.
#
# The machine's load drifts during a run (other tenants of a shared host, the
# CPU's clock, the page cache): whichever command always ran last would
# always meet the later load. So the commands run in <rounds> rounds of
# <runs> runs each, the order reversed every other round, and every ratio is
# taken within a round before the median over the rounds.
declare -A seconds=() ratio=()
compare() {
  local mode=$1 warmup=$2 runs=$3 rounds=$4 output=$5
  shift 5
  local -a named=() reversed=()
  while (($#)); do
    named+=(-n "$1" "$2")
    reversed=(-n "$1" "$2" "${reversed[@]}")
    shift 2
  done
  local reference=${named[1]} round i
  for ((i = 1; i < ${#named[@]}; i += 3)); do
    printf '%s: %s\n' "${named[i]}" "${named[i + 1]}" >>"$log"
  done
  local -a options=(--style basic --warmup "$warmup" --runs "$runs"
    --output "$output")
  [[ $mode == direct ]] && options+=(-N)
  # A command run before each timed run, such as evicting the raster.
  [[ -n ${compare_prepare:-} ]] && options+=(--prepare "$compare_prepare")
  rm -f "$tmp"/round-*.json
  for ((round = 1; round <= rounds; round++)); do
    local -a order=("${named[@]}")
    ((round % 2)) || order=("${reversed[@]}")
    hyperfine "${options[@]}" --export-json "$tmp/round-$round.json" \
      "${order[@]}" >>"$log" 2>&1 ||
      die "hyperfine failed: a command of the comparison with $reference ended with an error"
  done
  local name time r
  while read -r name time r; do
    seconds[$name]=$time ratio[$name]=$r
  done < <(python3 "$root/bench/rounds.py" "$reference" "$tmp"/round-*.json)
}
timing_missing=$(why_missing hyperfine hyperfine python3 python3)

# --------------------------------------------------------- lookup checks
# The code each position should read, from its decimal text in exact
# arithmetic: five-decimal positions as whole numbers of 1e-5 degree, the
# cell edges at multiples of 1/120 degree. Also flags a position with a
# coordinate exactly on a cell edge. Reads "lon lat" lines; prints
# "code on_edge" lines.
exact_codes() {
  awk -v step="$RASTER_ROW_STEP" -v codes="$RASTER_CODES" '
    function units(text,   sign, point, whole, fraction) {
      sign = 1
      if (substr(text, 1, 1) == "-") { sign = -1; text = substr(text, 2) }
      point = index(text, ".")
      whole = point ? substr(text, 1, point - 1) : text
      fraction = point ? substr(text, point + 1) : ""
      return sign * (whole * 100000 + substr(fraction "00000", 1, 5))
    }
    {
      lon = units($1) + 18000000; lat = 9000000 - units($2)
      # 120 cells a degree: cell = units * 120 / 100000 = units * 12 / 10000.
      column = int(lon * 12 / 10000); row = int(lat * 12 / 10000)
      if (column == 43200) column = 0
      if (row == 21600) row = 21599
      print (column + step * row) % codes, (lon * 12 % 10000 == 0 || lat * 12 % 10000 == 0)
    }'
}
# agreement <name> <positions> <expected "code on_edge" lines> <codes>:
# compares a reference's codes, one a line, with the expected ones. Prints
# the check's line and fails when they differ anywhere but on a cell edge,
# where GIS tools may round the other way.
agreement() {
  local name=$1 result
  result=$(paste -d' ' "$3" "$4" | awk '
    { total++ }
    $1 == $3 { same++; next }
    $2 == 1 { edge++; next }
    { off++ }
    END { printf "%d %d %d %d", total, same, edge, off }')
  local total same edge off
  read -r total same edge off <<<"$result"
  if ((total != $(wc -l <"$2"))); then
    echo "$name answered $total of $(wc -l <"$2") positions"
    return 1
  fi
  if ((off > 0)); then
    echo "$name reads another cell at $off of $total positions, off cell edges"
    return 1
  fi
  if ((edge > 0)); then
    echo "$name reads the exact cell at $(grouped "$same") of $(grouped "$total") positions; the $edge others lie on cell edges"
  else
    echo "$name reads the exact cell at all $(grouped "$total") positions"
  fi
}

progress "checking the lookups"
exact_codes <"$positions" >"$tmp/expected.txt"
head -n "$GIS_POSITIONS" "$tmp/expected.txt" >"$tmp/gis_expected.txt"

# Each row below is timed only when its tools and features are there (else
# it is skipped, with the reason in <what>_missing) and its checks passed
# (else it fails, with the reason in <what>_problem).
gdal_missing=$(why_missing gdallocationinfo gdal-bin)
parallel_missing=$(why_missing parallel parallel)
rasterio_missing=""
[[ -n $rasterio_python ]] ||
  rasterio_missing="rasterio not installed (Debian package python3-rasterio)"

# One position per process: positions well inside their cells, so that no
# tool's rounding at a cell edge matters, at both poles and both ends of a
# row. The first is the timed one.
single_positions=(
  "-122.49583 37.74583" # San Francisco Bay
  "2.34583 48.85417"    # Paris
  "0.00417 -89.99583"   # the last row, at the south pole
  "-179.99583 89.99583" # the first byte of the file
  "179.99583 -0.00417"  # the last column
)
read -r timed_lon timed_lat <<<"${single_positions[0]}"
single_problem="" gdal_single_problem=""
for position in "${single_positions[@]}"; do
  read -r lon lat <<<"$position"
  code=$(exact_codes <<<"$position" | cut -d' ' -f1)
  ours=$("$lookup" "$raster" "$lon" "$lat" 2>&1) || true
  theirs=$("$ref_lookup" "$raster" "$lon" "$lat" 2>&1) || true
  if [[ $ours != "$theirs" ]]; then
    single_problem="landcover_lookup and ref_lookup differ at $lon $lat"
  elif [[ $ours != *"Value is $code "* ]]; then
    single_problem="landcover_lookup reads another cell at $lon $lat"
  fi
  if [[ -z $gdal_missing ]]; then
    value=$(gdallocationinfo -valonly -geoloc "$vrt" "$lon" "$lat" 2>>"$log") || true
    [[ $value == "$code" ]] ||
      gdal_single_problem="gdallocationinfo reads ${value:-nothing}, not $code, at $lon $lat"
  fi
done
[[ -n $single_problem ]] ||
  checked "landcover_lookup and ref_lookup print the same lines, with the exact cell, at ${#single_positions[@]} positions"
[[ -n $gdal_missing || -n $gdal_single_problem ]] ||
  checked "gdallocationinfo reads the same codes at those ${#single_positions[@]} positions"

# The C reference against exact arithmetic, then the tool and the GIS tools
# against it.
"$ref_batch" "$raster" <"$positions" >"$tmp/batch.ref"
line=$(agreement ref_batch_lookup "$positions" "$tmp/expected.txt" \
  <(cut -f3 "$tmp/batch.ref")) || die "the C reference is wrong: $line"
checked "$line"

# The batch form, detected from what one position on standard input gives.
batch_missing="" batch_problem=""
answer=$(printf '%s\n' "${single_positions[0]}" | "$lookup" "$raster" 2>&1) || true
if [[ $answer != "$timed_lon"$'\t'"$timed_lat"$'\t'* ]]; then
  batch_missing="no batch form in this build (landcover_lookup <raster> printed: ${answer%%$'\n'*})"
  [[ $answer != Usage:* ]] ||
    batch_missing="no batch form in this build (landcover_lookup <raster> prints its usage line)"
else
  "$lookup" "$raster" <"$positions" >"$tmp/batch.ours" 2>>"$log" || true
  if cmp -s "$tmp/batch.ours" "$tmp/batch.ref"; then
    checked "landcover_lookup's batch form and ref_batch_lookup print the same $(grouped "$BATCH_POSITIONS") lines"
  else
    batch_problem="its output differs from ref_batch_lookup's: $(cmp "$tmp/batch.ours" "$tmp/batch.ref" 2>&1 | head -n 1)"
  fi
fi

# The clustered positions: the C reference against exact arithmetic, the
# batch form against the reference, GDAL against exact arithmetic. Sets
# clustered_problem[<name>] for a check that failed.
declare -A clustered_problem=()
for name in box track; do
  file=${name}_positions
  file=${!file}
  exact_codes <"$file" >"$tmp/$name.expected"
  "$ref_batch" "$raster" <"$file" >"$tmp/$name.ref"
  line=$(agreement ref_batch_lookup "$file" "$tmp/$name.expected" \
    <(cut -f3 "$tmp/$name.ref")) || die "the C reference is wrong: $line"
  checked "$line ($name)"
  [[ -z $batch_missing ]] || continue
  "$lookup" "$raster" <"$file" >"$tmp/$name.ours" 2>>"$log" || true
  if cmp -s "$tmp/$name.ours" "$tmp/$name.ref"; then
    checked "landcover_lookup's batch form and ref_batch_lookup print the same $(grouped "$(wc -l <"$file")") lines ($name)"
  else
    clustered_problem[$name]="its output differs from ref_batch_lookup's ($name): $(cmp "$tmp/$name.ours" "$tmp/$name.ref" 2>&1 | head -n 1)"
  fi
done
# gdal_agreement <positions> <expected "code on_edge" lines> <name>: runs
# gdallocationinfo on the positions, its codes going to $tmp/<name>.gdal, and
# prints agreement's line; false when it reads another cell.
gdal_agreement() {
  gdallocationinfo -valonly -geoloc "$vrt" <"$1" >"$tmp/$3.gdal" 2>>"$log" || true
  agreement gdallocationinfo "$1" "$2" "$tmp/$3.gdal"
}
if [[ -z $gdal_missing ]]; then
  if line=$(gdal_agreement "$box_positions" "$tmp/box.expected" box); then
    checked "$line (box)"
  else
    clustered_problem[gdal]=$line
  fi
fi

# The CSV form on the same positions, as a CSV of "lon,lat" records under a
# header: it must add the codes the C reference reads, record for record.
csv_missing="" csv_problem=""
csv_positions=$tmp/positions.csv
{ echo "lon,lat"; tr ' ' ',' <"$positions"; } >"$csv_positions"
answer=$(printf 'lon,lat\n%s\n' "${single_positions[0]// /,}" |
  "$lookup" --csv "$raster" 2>&1) || true
if [[ $answer != "lon,lat,landcover_code,landcover_name"* ]]; then
  csv_missing="no CSV form in this build (landcover_lookup --csv printed: ${answer%%$'\n'*})"
else
  "$lookup" --csv "$raster" <"$csv_positions" >"$tmp/csv.ours" 2>>"$log" || true
  if cmp -s <(tail -n +2 "$tmp/csv.ours") <(tr '\t' ',' <"$tmp/batch.ref"); then
    checked "landcover_lookup --csv adds the codes and names ref_batch_lookup prints to $(grouped "$BATCH_POSITIONS") records"
  else
    csv_problem="its records differ from ref_batch_lookup's lines: $(cmp <(tail -n +2 "$tmp/csv.ours") <(tr '\t' ',' <"$tmp/batch.ref") 2>&1 | head -n 1)"
  fi
fi

gdal_batch_problem=""
if [[ -z $gdal_missing ]]; then
  if line=$(gdal_agreement "$gis_positions" "$tmp/gis_expected.txt" gis); then
    checked "$line"
  else
    gdal_batch_problem=$line
  fi
fi

rasterio_problem=""
if [[ -z $rasterio_missing ]]; then
  "$rasterio_python" "$root/bench/rasterio_sample.py" "$vrt" \
    <"$gis_positions" >"$tmp/gis.rasterio" 2>>"$log" || true
  if line=$(agreement "rasterio's sample" "$gis_positions" \
    "$tmp/gis_expected.txt" "$tmp/gis.rasterio"); then
    checked "$line"
  else
    rasterio_problem=$line
  fi
fi

# The numpy gather and GDAL on all the random positions of the batch rows:
# each must read the codes the C reference reads.
numpy_missing="" numpy_problem=""
[[ -n $numpy_python ]] ||
  numpy_missing="numpy not installed (Debian package python3-numpy)"
if [[ -z $numpy_missing ]]; then
  "$numpy_python" "$root/bench/numpy_gather.py" "$raster" --print \
    <"$positions" >"$tmp/batch.numpy" 2>>"$log" || true
  if cmp -s "$tmp/batch.numpy" <(cut -f3 "$tmp/batch.ref"); then
    checked "the numpy.memmap gather reads the codes ref_batch_lookup reads at all $(grouped "$BATCH_POSITIONS") positions"
  else
    numpy_problem="its codes differ from ref_batch_lookup's: $(cmp "$tmp/batch.numpy" <(cut -f3 "$tmp/batch.ref") 2>&1 | head -n 1)"
  fi
fi
gdal_all_problem=""
if [[ -z $gdal_missing ]]; then
  if line=$(gdal_agreement "$positions" "$tmp/expected.txt" all); then
    checked "$line"
  else
    gdal_all_problem=$line
  fi
fi

parallel_jobs=$(($(nproc) < PARALLEL_MAX_JOBS ? $(nproc) : PARALLEL_MAX_JOBS))
# GNU parallel cuts the file at line ends into one block per job (--block
# -1), runs a batch process on each and prints their answers in input order;
# its own files stay in the temporary directory.
parallel_command=(env PARALLEL_HOME="$tmp/parallel" parallel --will-cite
  --tmpdir "$tmp" --pipepart -a "$parallel_positions" --keep-order
  --block -1 -j "$parallel_jobs" "$lookup" "$raster")
parallel_problem=""
if [[ -z $batch_missing$batch_problem$parallel_missing ]]; then
  mkdir -p "$tmp/parallel"
  "$lookup" "$raster" <"$parallel_positions" >"$tmp/parallel.one" 2>>"$log" || true
  "${parallel_command[@]}" >"$tmp/parallel.jobs" 2>>"$log" || true
  if cmp -s "$tmp/parallel.one" "$tmp/parallel.jobs" &&
    [[ $(wc -l <"$tmp/parallel.one") -eq $PARALLEL_POSITIONS ]]; then
    checked "$parallel_jobs jobs under GNU parallel print the same $(grouped "$PARALLEL_POSITIONS") lines, in order, as one batch process"
  else
    parallel_problem="the answers of $parallel_jobs jobs differ from one process's"
  fi
fi

# The same positions cut into one part per job beforehand, as a script that
# runs the jobs itself would (split -n l/<jobs>, at line ends), each job's
# answers to a file of its own: the spread over the cores alone, without
# GNU parallel's copying of every answer back through itself in order.
parts_dir=$tmp/parts
parts_command="for part in $(quoted "$parts_dir")/part.[0-9][0-9]; do $(quoted "$lookup" "$raster") <\"\$part\" >\"\$part.answers\" & done; wait"
parts_problem=""
if [[ -z $batch_missing$batch_problem ]]; then
  mkdir -p "$parts_dir"
  split -n "l/$parallel_jobs" -d -a 2 "$parallel_positions" "$parts_dir/part."
  [[ -s $tmp/parallel.one ]] ||
    "$lookup" "$raster" <"$parallel_positions" >"$tmp/parallel.one" 2>>"$log" || true
  bash -c "$parts_command" 2>>"$log" || true
  if cmp -s "$tmp/parallel.one" <(cat "$parts_dir"/part.*.answers); then
    checked "$parallel_jobs processes on $parallel_jobs parts of the file print, put together, the same $(grouped "$PARALLEL_POSITIONS") lines as one batch process"
  else
    parts_problem="the answers of $parallel_jobs processes on parts differ from one process's"
  fi
fi

# ---------------------------------------------------------- sweep checks
progress "checking the sweeps"
"$tile_batch" empty/ out/ >"$tmp/sweep.tile_batch" 2>>"$log"
"$ref_sweep" empty/ >"$tmp/sweep.ref"
cmp -s "$tmp/sweep.tile_batch" "$tmp/sweep.ref" ||
  die "tile_batch and ref_sweep print different traces"
[[ $(wc -l <"$tmp/sweep.ref") -eq $BUCKETS ]] ||
  die "the sweep did not visit $BUCKETS buckets"
checked "tile_batch and ref_sweep print the same $(grouped "$BUCKETS") trace lines"

"$tile_batch" populated/ out/ >"$tmp/driver.tile_batch" 2>>"$log"
"$ref_driver" populated/ out/ >"$tmp/driver.ref"
cmp -s "$tmp/driver.tile_batch" "$tmp/driver.ref" ||
  die "tile_batch and ref_driver print different runs"
[[ $(grep -c '^\./construct ' "$tmp/driver.ref") -eq $PRESENT_TILES ]] ||
  die "the populated run did not build $PRESENT_TILES tiles"
checked "tile_batch and ref_driver print the same run over the populated tree, $PRESENT_TILES builds"

# --from: detected from the usage line, which names it once it exists.
from_missing="" from_problem=""
usage=$("$tile_batch" 2>&1) || true
if [[ $usage != *--from* ]]; then
  from_missing="no --from in this build (its usage line does not name it)"
else
  status=0
  "$tile_batch" --from "$LAST_BUCKET" empty/ out/ >"$tmp/from.out" \
    2>>"$log" || status=$?
  if ((status == 0)) && cmp -s "$tmp/from.out" <(tail -n 1 "$tmp/sweep.ref"); then
    checked "tile_batch --from $LAST_BUCKET prints exactly the full sweep's last trace line"
  else
    from_problem="--from $LAST_BUCKET did not print the sweep's last line alone (status $status)"
  fi
fi

# --list and --tile: detected from the usage line, as --from is.
list_missing="" list_problem="" spread_problem=""
if [[ $usage != *--list* || $usage != *--tile* ]]; then
  list_missing="no --list and --tile in this build (its usage line does not name them)"
else
  status=0
  "$tile_batch" --list populated/ out/ >"$tmp/list.out" 2>>"$log" || status=$?
  if ((status == 0)) && cmp -s "$tmp/list.out" \
    <(sed 's|.*/||; s|\.arr\(\.gz\)\{0,1\}$||' "$tmp/present.txt"); then
    checked "tile_batch --list prints exactly the $PRESENT_TILES tiles of the populated tree, in sweep order"
  else
    list_problem="--list did not print the populated tree's tiles in sweep order (status $status)"
  fi
fi
# --map: detected from the help, which names it once it exists.
map_missing="" map_problem="" map_kib=0
if [[ $("$tile_batch" --help 2>&1) != *--map* ]]; then
  map_missing="no --map in this build (its help does not name it)"
else
  status=0
  "$tile_batch" --map "$tmp/empty_map.svg" empty/ out/ >"$tmp/map_sweep.out" \
    2>>"$log" || status=$?
  "$tile_batch" --list --map "$tmp/full_map.svg" full/ out/ >/dev/null \
    2>>"$log" || status=$?
  if ((status == 0)) && cmp -s "$tmp/map_sweep.out" "$tmp/sweep.ref" &&
    [[ $(grep -c '^<use ' "$tmp/full_map.svg") -eq $BUCKETS ]]; then
    map_kib=$(($(wc -c <"$tmp/full_map.svg") / 1024))
    checked "tile_batch --map prints the sweep's trace as without it, and maps the $(grouped "$BUCKETS") tiles of the full tree one element each"
  else
    map_problem="--map changed the sweep's trace or did not map every tile of the full tree (status $status)"
  fi
fi
# The list piped into GNU parallel, each job slot in a directory of its own
# with a link to the builder, as docs/parallel.md shows it.
spread_command="cd $(quoted "$spread") && $(quoted "$tile_batch") --list tiles/ out/ |
  PARALLEL_HOME=$(quoted "$tmp/parallel") parallel --will-cite --tmpdir $(quoted "$tmp") \
  -j $SPREAD_JOBS --halt soon,fail=1 --wd $(quoted "$spread/slots/slot{%}") \
  'test -e construct || ln -s ../../construct .; '$(quoted "$tile_batch")' --tile {} ../../tiles/ ../../out/'"
spread_sweep="cd $(quoted "$spread") && $(quoted "$tile_batch") tiles/ out/"
if [[ -z $list_missing$list_problem$parallel_missing ]]; then
  mkdir -p "$tmp/parallel"
  status=0
  bash -c "$spread_command" >"$tmp/spread.out" 2>>"$log" || status=$?
  built=$(grep -c '^\[Finished successfully\]$' "$tmp/spread.out" || true)
  if ((status == 0 && built == SPREAD_TILES)); then
    checked "$SPREAD_JOBS jobs of tile_batch --tile under GNU parallel build all $SPREAD_TILES tiles of tile_batch --list"
  else
    spread_problem="--list | parallel --tile built $built of $SPREAD_TILES tiles (status $status)"
  fi
fi

# ---------------------------------------------------------- lookup timing
section=landcover_lookup
case="one position per process"
if can_time "$case" "ref_lookup" "<= 1.05" "$timing_missing" "$single_problem"; then
  progress "timing one lookup per process"
  compare direct "$LOOKUP_WARMUP" "$LOOKUP_RUNS" "$LOOKUP_ROUNDS" null \
    ref_lookup "$(quoted "$ref_lookup" "$raster" "$timed_lon" "$timed_lat")" \
    lookup "$(quoted "$lookup" "$raster" "$timed_lon" "$timed_lat")" \
    lookup_shared "$(quoted "${program[landcover_lookup_shared_runtime]}" \
      "$raster" "$timed_lon" "$timed_lat")"
  lookup_time=${seconds[lookup]}
  r=$(fixed "${ratio[lookup]}")
  row "$case" "ref_lookup" "$(show "$lookup_time")" \
    "$(show "${seconds[ref_lookup]}")" "$r" "<= 1.05" "$(at_most "$r" 1.05)"
  row "same, shared C++ runtime" "ref_lookup" \
    "$(show "${seconds[lookup_shared]}")" "$(show "${seconds[ref_lookup]}")" \
    "$(fixed "${ratio[lookup_shared]}")" "none" -
  cost "landcover_lookup, one position per process|1|$(show "$lookup_time")"
  cost "ref_lookup, one position per process|1|$(show "${seconds[ref_lookup]}")"
fi

lookup_untimed=""
[[ -n ${lookup_time:-} ]] || lookup_untimed="the lookup itself was not timed"
if can_time "$case" "gdallocationinfo" "<= 1/50" \
  "$(first "$timing_missing" "$gdal_missing" "$lookup_untimed")" \
  "$gdal_single_problem"; then
  progress "timing gdallocationinfo, one position per process"
  # Against the lookup's figure from its many runs above: a few runs beside
  # GDAL's would give a much noisier one, and the target is a factor of 50.
  compare direct "$GDAL_WARMUP" "$GDAL_RUNS" "$GDAL_ROUNDS" null \
    gdal "$(quoted gdallocationinfo -valonly -geoloc "$vrt" "$timed_lon" "$timed_lat")"
  r=$(awk -v a="$lookup_time" -v b="${seconds[gdal]}" 'BEGIN { print a / b }')
  row "$case" "gdallocationinfo" "$(show "$lookup_time")" \
    "$(show "${seconds[gdal]}")" "$(fraction "$r")" "<= 1/50" \
    "$(at_most "$r" 0.02)"
  cost "gdallocationinfo, one position per process|1|$(show "${seconds[gdal]}")"
fi

case="valueAt, in process"
valueat_missing=""
[[ -n ${program[valueat_bench]:-} ]] ||
  valueat_missing="Google Benchmark not installed (Debian package libbenchmark-dev)"
if can_time "$case" "pread loop" "<= 2.5" "$valueat_missing" ""; then
  progress "timing valueAt in one process (Google Benchmark)"
  "${program[valueat_bench]}" "$tmp" >"$tmp/valueat.txt" 2>&1 ||
    die "valueat_bench failed: $(tail -n 3 "$tmp/valueat.txt")"
  cat "$tmp/valueat.txt" >>"$log"
  # valueAt/pread: <valueAt> ns / <pread> ns = <ratio>
  read -r ours theirs r < <(awk '/^valueAt\/pread:/ { print $2, $5, $8 }' "$tmp/valueat.txt")
  row "$case" "pread loop" "$(show "$(per "$ours" 1e9)")" \
    "$(show "$(per "$theirs" 1e9)")" "$r" "<= 2.5" "$(at_most "$r" 2.5)"
  cost "LandCover::valueAt, in process|-|$(show "$(per "$ours" 1e9)")"
fi

case="batch, $(grouped "$BATCH_POSITIONS") random positions"
if can_time "$case" "ref_batch_lookup" "<= 0.2" \
  "$(first "$batch_missing" "$timing_missing")" "$batch_problem"; then
  progress "timing the batch form on $BATCH_POSITIONS positions"
  compare shell "$BATCH_WARMUP" "$BATCH_RUNS" "$BATCH_ROUNDS" "$tmp/timed.out" \
    ref_batch "$(quoted "$ref_batch" "$raster") < $(quoted "$positions")" \
    batch "$(quoted "$lookup" "$raster") < $(quoted "$positions")"
  r=$(fixed "${ratio[batch]}")
  row "$case" "ref_batch_lookup" "$(show "${seconds[batch]}")" \
    "$(show "${seconds[ref_batch]}")" "$r" "<= 0.2" "$(at_most "$r" 0.2)"
  cost "landcover_lookup, batch|$(grouped "$BATCH_POSITIONS")|$(show "$(per "${seconds[batch]}" "$BATCH_POSITIONS")")"
  cost "ref_batch_lookup, batch|$(grouped "$BATCH_POSITIONS")|$(show "$(per "${seconds[ref_batch]}" "$BATCH_POSITIONS")")"
fi

# The same positions against what a Python user does with the raw raster,
# which writes nothing, and against GDAL, whose own block cache grows over a
# batch this large.
if can_time "$case" "numpy.memmap gather" "<= 0.6" \
  "$(first "$batch_missing" "$timing_missing" "$numpy_missing")" \
  "$(first "$batch_problem" "$numpy_problem")"; then
  progress "timing the batch form against a numpy.memmap gather on $BATCH_POSITIONS positions"
  compare shell "$BATCH_WARMUP" "$BATCH_RUNS" "$BATCH_ROUNDS" "$tmp/timed.out" \
    numpy "$(quoted "$numpy_python" "$root/bench/numpy_gather.py" "$raster") < $(quoted "$positions")" \
    batch "$(quoted "$lookup" "$raster") < $(quoted "$positions")"
  r=$(fixed "${ratio[batch]}")
  row "$case" "numpy.memmap gather" "$(show "${seconds[batch]}")" \
    "$(show "${seconds[numpy]}")" "$r" "<= 0.6" "$(at_most "$r" 0.6)"
  cost "numpy.memmap gather, no output|$(grouped "$BATCH_POSITIONS")|$(show "$(per "${seconds[numpy]}" "$BATCH_POSITIONS")")"
fi
if can_time "$case" "gdallocationinfo" "<= 1/4" \
  "$(first "$batch_missing" "$timing_missing" "$gdal_missing")" \
  "$(first "$batch_problem" "$gdal_all_problem")"; then
  progress "timing the batch form against gdallocationinfo on $BATCH_POSITIONS positions"
  compare shell "$GIS_WARMUP" "$GIS_RUNS" "$GIS_ROUNDS" "$tmp/timed.out" \
    gdal_all "$(quoted gdallocationinfo -valonly -geoloc "$vrt") < $(quoted "$positions")" \
    batch "$(quoted "$lookup" "$raster") < $(quoted "$positions")"
  r=${ratio[batch]}
  row "$case" "gdallocationinfo" "$(show "${seconds[batch]}")" \
    "$(show "${seconds[gdal_all]}")" "$(fraction "$r")" "<= 1/4" \
    "$(at_most "$r" 0.25)"
  cost "gdallocationinfo, batch|$(grouped "$BATCH_POSITIONS")|$(show "$(per "${seconds[gdal_all]}" "$BATCH_POSITIONS")")"
fi

case="CSV, $(grouped "$BATCH_POSITIONS") records"
if can_time "$case" "batch form" "<= 1.2" \
  "$(first "$batch_missing" "$csv_missing" "$timing_missing")" \
  "$(first "$batch_problem" "$csv_problem")"; then
  progress "timing the CSV form on $BATCH_POSITIONS records"
  compare shell "$BATCH_WARMUP" "$BATCH_RUNS" "$BATCH_ROUNDS" "$tmp/timed.out" \
    plain "$(quoted "$lookup" "$raster") < $(quoted "$positions")" \
    csv "$(quoted "$lookup" --csv "$raster") < $(quoted "$csv_positions")"
  r=$(fixed "${ratio[csv]}")
  row "$case" "batch form" "$(show "${seconds[csv]}")" \
    "$(show "${seconds[plain]}")" "$r" "<= 1.2" "$(at_most "$r" 1.2)"
  cost "landcover_lookup --csv|$(grouped "$BATCH_POSITIONS")|$(show "$(per "${seconds[csv]}" "$BATCH_POSITIONS")")"
fi

# The GIS tools take 15 to 75 us a position, so they get GIS_POSITIONS of
# the positions, and so does the tool beside them; each is its own
# comparison, the GIS tool being the reference.
case="batch, $(grouped "$GIS_POSITIONS") positions"
ours_on_gis="$(quoted "$lookup" "$raster") < $(quoted "$gis_positions")"
gis_ours=""
# gis_row <name> <against> <speed-up> <missing> <problem> <command>
gis_row() {
  local limit target="<= 1/$3"
  limit=$(awk -v x="$3" 'BEGIN { print 1 / x }')
  can_time "$case" "$2" "$target" "$(first "$batch_missing" "$timing_missing" "$4")" \
    "$(first "$batch_problem" "$5")" || return 0
  progress "timing the batch form against $2 on $GIS_POSITIONS positions"
  compare shell "$GIS_WARMUP" "$GIS_RUNS" "$GIS_ROUNDS" "$tmp/timed.out" \
    "$1" "$6" ours_on_gis "$ours_on_gis"
  local r=${ratio[ours_on_gis]}
  row "$case" "$2" "$(show "${seconds[ours_on_gis]}")" "$(show "${seconds[$1]}")" \
    "$(fraction "$r")" "$target" "$(at_most "$r" "$limit")"
  cost "$2, batch|$(grouped "$GIS_POSITIONS")|$(show "$(per "${seconds[$1]}" "$GIS_POSITIONS")")"
  gis_ours=${seconds[ours_on_gis]}
}
gis_row gdal_batch "gdallocationinfo" 6 "$gdal_missing" "$gdal_batch_problem" \
  "$(quoted gdallocationinfo -valonly -geoloc "$vrt") < $(quoted "$gis_positions")"
gis_row rasterio "rasterio sample" 15 "$rasterio_missing" "$rasterio_problem" \
  "$(quoted "${rasterio_python:-python3}" "$root/bench/rasterio_sample.py" "$vrt") < $(quoted "$gis_positions")"
[[ -z $gis_ours ]] ||
  cost "landcover_lookup, batch|$(grouped "$GIS_POSITIONS")|$(show "$(per "$gis_ours" "$GIS_POSITIONS")")"

# clustered_row <name> <case> <reference> <reference's command> <target>
# <limit> <how the ratio shows>: the batch form on the clustered positions
# <name> against a reference, with the ratio shown "fixed" or as a
# "fraction".
clustered_row() {
  local name=$1 case=$2 against=$3 command=$4 target=$5 limit=$6 form=$7
  local file=${name}_positions missing="" problem=${clustered_problem[$name]:-}
  file=${!file}
  if [[ $against == gdallocationinfo ]]; then
    missing=$gdal_missing
    problem+=${problem:+; }${clustered_problem[gdal]:-}
  fi
  can_time "$case" "$against" "$target" \
    "$(first "$batch_missing" "$timing_missing" "$missing")" "$problem" ||
    return 0
  progress "timing the batch form against $against on $name positions"
  if [[ $against == gdallocationinfo ]]; then
    compare shell "$GIS_WARMUP" "$GIS_RUNS" "$GIS_ROUNDS" "$tmp/timed.out" \
      theirs "$command" ours "$(quoted "$lookup" "$raster") < $(quoted "$file")"
  else
    compare shell "$BATCH_WARMUP" "$BATCH_RUNS" "$BATCH_ROUNDS" "$tmp/timed.out" \
      theirs "$command" ours "$(quoted "$lookup" "$raster") < $(quoted "$file")"
  fi
  local r=${ratio[ours]} shown
  if [[ $form == fraction ]]; then shown=$(fraction "$r"); else shown=$(fixed "$r"); fi
  row "$case" "$against" "$(show "${seconds[ours]}")" "$(show "${seconds[theirs]}")" \
    "$shown" "$target" "$(at_most "$r" "$limit")"
  local count
  count=$(wc -l <"$file")
  # The tool's own cost once a file: the figure beside its C reference.
  [[ $against != ref_batch_lookup ]] ||
    cost "landcover_lookup, batch, $name|$(grouped "$count")|$(show "$(per "${seconds[ours]}" "$count")")"
  cost "$against, batch, $name|$(grouped "$count")|$(show "$(per "${seconds[theirs]}" "$count")")"
}
box_case="clustered, $(grouped "$BOX_POSITIONS") in a 0.5 degree box"
clustered_row box "$box_case" ref_batch_lookup \
  "$(quoted "$ref_batch" "$raster") < $(quoted "$box_positions")" "<= 0.2" 0.2 fixed
clustered_row box "$box_case" gdallocationinfo \
  "$(quoted gdallocationinfo -valonly -geoloc "$vrt") < $(quoted "$box_positions")" \
  "<= 1/8" 0.125 fraction
track_case="clustered, $(grouped "$TRACK_POSITIONS") along a track"
clustered_row track "$track_case" ref_batch_lookup \
  "$(quoted "$ref_batch" "$raster") < $(quoted "$track_positions")" "<= 0.15" 0.15 fixed

# The jobs share one page cache and one memory bus: a speed-up of 3/8 of the
# jobs used, 3x with 8 jobs. That is asked of the jobs on parts, which
# measure the spread of the batch form itself. Under GNU parallel the jobs
# are bound by parallel copying every answer back in order (about 2.5 s for
# 5,000,000 answers on the machine of bench/RESULTS.md, whatever the jobs
# take): the row shows what a user of it gets, with no target, since a
# faster batch form no longer shortens it.
parallel_speedup=$(awk -v j="$parallel_jobs" 'BEGIN { print 3 * j / 8 }')
parallel_limit=$(awk -v s="$parallel_speedup" 'BEGIN { print 1 / s }')
parallel_target="<= 1/$parallel_speedup"
case="$parallel_jobs jobs, $(grouped "$PARALLEL_POSITIONS") positions, GNU parallel"
if can_time "$case" "one batch process" "none" \
  "$(first "$batch_missing" "$parallel_missing" "$timing_missing")" \
  "$(first "$batch_problem" "$parallel_problem")"; then
  progress "timing $parallel_jobs parallel jobs on $PARALLEL_POSITIONS positions"
  compare shell "$PARALLEL_WARMUP" "$PARALLEL_RUNS" "$PARALLEL_ROUNDS" "$tmp/timed.out" \
    one_process "$(quoted "$lookup" "$raster") < $(quoted "$parallel_positions")" \
    jobs "$(quoted "${parallel_command[@]}")"
  r=${ratio[jobs]}
  row "$case" "one batch process" "$(show "${seconds[jobs]}")" \
    "$(show "${seconds[one_process]}")" "$(fraction "$r")" "none" -
  cost "landcover_lookup, batch, $parallel_jobs jobs under GNU parallel|$(grouped "$PARALLEL_POSITIONS")|$(show "$(per "${seconds[jobs]}" "$PARALLEL_POSITIONS")")"
fi
case="$parallel_jobs jobs, $(grouped "$PARALLEL_POSITIONS") positions, in parts"
if can_time "$case" "one batch process" "$parallel_target" \
  "$(first "$batch_missing" "$timing_missing")" \
  "$(first "$batch_problem" "$parts_problem")"; then
  progress "timing $parallel_jobs jobs on parts of $PARALLEL_POSITIONS positions"
  compare shell "$PARALLEL_WARMUP" "$PARALLEL_RUNS" "$PARALLEL_ROUNDS" "$tmp/timed.out" \
    one_process "$(quoted "$lookup" "$raster") < $(quoted "$parallel_positions")" \
    parts "$parts_command"
  r=${ratio[parts]}
  row "$case" "one batch process" "$(show "${seconds[parts]}")" \
    "$(show "${seconds[one_process]}")" "$(fraction "$r")" "$parallel_target" \
    "$(at_most "$r" "$parallel_limit")"
  cost "landcover_lookup, batch, $parallel_jobs jobs on parts|$(grouped "$PARALLEL_POSITIONS")|$(show "$(per "${seconds[parts]}" "$PARALLEL_POSITIONS")")"
fi

# ------------------------------------ zeros, named CSV records, a cold cache
# A raster of zeros, as gdalwarp -dstnodata 0 makes one from a regional
# source, must cost what any raster costs: no system call a position. A CSV
# with a quoted name beside the coordinates, as exports have, must cost
# little more than the plain batch form. With the raster out of the page
# cache, the batch form must keep up with the numpy gather.
section=landcover_lookup
readonly ZEROS_CALLS_PER_THOUSAND=1
if [[ -z $batch_missing$batch_problem ]]; then
  progress "making a raster of zeros and CSV files with a quoted name"
  zeros=$tmp/zeros.raster
  head -c "$RASTER_BYTES" /dev/zero >"$zeros" || die "cannot make the raster of zeros"
  named_csv=$tmp/named.csv
  named_box_csv=$tmp/named_box.csv
  # shellcheck disable=SC2016 # an awk program, expanded by awk
  name_records='{ printf "%d,\"Point %d, somewhere\",%s,%s\n", NR, NR, $1, $2 }'
  { echo 'id,name,lon,lat'; awk "$name_records" "$positions"; } >"$named_csv"
  { echo 'id,name,lon,lat'; awk "$name_records" "$box_positions"; } >"$named_box_csv"
fi
zeros_problem="" named_problem=""
if [[ -z $batch_missing$batch_problem ]]; then
  "$lookup" "$zeros" <"$positions" >"$tmp/zeros.ours" 2>>"$log" || true
  if [[ $(cut -f3 "$tmp/zeros.ours" | sort -u) == 0 &&
    $(wc -l <"$tmp/zeros.ours") -eq $BATCH_POSITIONS ]]; then
    checked "landcover_lookup's batch form reads 0 at all $(grouped "$BATCH_POSITIONS") positions of the raster of zeros"
  else
    zeros_problem="the batch form does not read 0 at every position of the raster of zeros"
  fi
  "$lookup" --csv "$raster" <"$named_csv" >"$tmp/named.ours" 2>>"$log" || true
  if cmp -s <(tail -n +2 "$tmp/named.ours" | awk -F, '{ print $(NF - 1) }') \
    <(cut -f3 "$tmp/batch.ref"); then
    checked "landcover_lookup --csv adds the codes ref_batch_lookup reads to $(grouped "$BATCH_POSITIONS") records with a quoted name"
  else
    named_problem="its records with a quoted name differ from ref_batch_lookup's codes"
  fi
fi
# zeros_row <case> <positions> <count>: the raster of zeros against the
# patterned one, on the same positions.
zeros_row() {
  can_time "$1" "pattern raster" "<= 1.3" \
    "$(first "$batch_missing" "$timing_missing")" \
    "$(first "$batch_problem" "$zeros_problem")" || return 0
  progress "timing the batch form on a raster of zeros ($3 positions)"
  compare shell "$BATCH_WARMUP" "$BATCH_RUNS" "$BATCH_ROUNDS" "$tmp/timed.out" \
    pattern "$(quoted "$lookup" "$raster") < $(quoted "$2")" \
    zeros "$(quoted "$lookup" "$zeros") < $(quoted "$2")"
  local r
  r=$(fixed "${ratio[zeros]}")
  row "$1" "pattern raster" "$(show "${seconds[zeros]}")" \
    "$(show "${seconds[pattern]}")" "$r" "<= 1.3" "$(at_most "$r" 1.3)"
}
zeros_row "raster of zeros, $(grouped "$BOX_POSITIONS") in a box" "$box_positions" "$BOX_POSITIONS"
zeros_row "raster of zeros, $(grouped "$BATCH_POSITIONS") random positions" "$positions" "$BATCH_POSITIONS"
case="raster of zeros: system calls, $(grouped "$BATCH_POSITIONS") random"
calls_target="<= $ZEROS_CALLS_PER_THOUSAND per 1,000 positions"
if can_time "$case" "-" "$calls_target" \
  "$(first "$batch_missing" "$(why_missing strace strace)")" \
  "$(first "$batch_problem" "$zeros_problem")"; then
  progress "counting the system calls of the batch form on the raster of zeros"
  # Reading the input and writing the answers aside: a block of each is the
  # least any batch costs.
  strace -f -c -o "$tmp/zeros.calls" "$lookup" "$zeros" <"$positions" >/dev/null 2>>"$log" || true
  other_calls=$(awk '$NF != "read" && $NF != "write" && $NF != "total" && $4 ~ /^[0-9]+$/ { n += $4 } END { print n + 0 }' "$tmp/zeros.calls")
  cat "$tmp/zeros.calls" >>"$log"
  limit=$((BATCH_POSITIONS * ZEROS_CALLS_PER_THOUSAND / 1000))
  row "$case" "-" "$other_calls besides read and write" - - "$calls_target" \
    "$( ((other_calls <= limit)) && echo yes || echo no)"
fi
# named_row <case> <positions> <CSV> <target> <limit>
named_row() {
  can_time "$1" "batch form" "$4" \
    "$(first "$batch_missing" "$csv_missing" "$timing_missing")" \
    "$(first "$batch_problem" "$named_problem")" || return 0
  progress "timing the CSV form with a quoted name ($1)"
  compare shell "$BATCH_WARMUP" "$BATCH_RUNS" "$BATCH_ROUNDS" "$tmp/timed.out" \
    plain "$(quoted "$lookup" "$raster") < $(quoted "$2")" \
    named "$(quoted "$lookup" --csv "$raster") < $(quoted "$3")"
  local r
  r=$(fixed "${ratio[named]}")
  row "$1" "batch form" "$(show "${seconds[named]}")" \
    "$(show "${seconds[plain]}")" "$r" "$4" "$(at_most "$r" "$5")"
}
named_row "CSV with a quoted name, $(grouped "$BATCH_POSITIONS") random" \
  "$positions" "$named_csv" "<= 1.2" 1.2
named_row "CSV with a quoted name, $(grouped "$BOX_POSITIONS") in a box" \
  "$box_positions" "$named_box_csv" "<= 2.0" 2.0
case="batch, $(grouped "$BATCH_POSITIONS") random positions, cold cache"
if can_time "$case" "numpy.memmap gather" "<= 1.0" \
  "$(first "$batch_missing" "$timing_missing" "$numpy_missing")" \
  "$(first "$batch_problem" "$numpy_problem")"; then
  progress "timing the batch form against the numpy gather, the raster evicted before each run"
  compare_prepare=$(quoted "${program[evict]}" "$raster")
  compare shell 0 "$COLD_RUNS" "$COLD_ROUNDS" "$tmp/timed.out" \
    numpy "$(quoted "$numpy_python" "$root/bench/numpy_gather.py" "$raster") < $(quoted "$positions")" \
    batch "$(quoted "$lookup" "$raster") < $(quoted "$positions")"
  compare_prepare=""
  r=$(fixed "${ratio[batch]}")
  row "$case" "numpy.memmap gather" "$(show "${seconds[batch]}")" \
    "$(show "${seconds[numpy]}")" "$r" "<= 1.0" "$(at_most "$r" 1.0)"
  # The page cache holds the raster again for what follows.
  cat "$raster" >/dev/null
fi

# ----------------------------------------------------------- sweep timing
section=tile_batch
case="full sweep, empty work tree"
if can_time "$case" "ref_sweep" "<= 1.2" "$timing_missing" ""; then
  progress "timing the full sweep"
  compare direct "$SWEEP_WARMUP" "$SWEEP_RUNS" "$SWEEP_ROUNDS" "$tmp/timed.out" \
    ref_sweep "$(quoted "$ref_sweep" empty/)" \
    sweep "$(quoted "$tile_batch" empty/ out/)"
  r=$(fixed "${ratio[sweep]}")
  row "$case" "ref_sweep" "$(show "${seconds[sweep]}")" \
    "$(show "${seconds[ref_sweep]}")" "$r" "<= 1.2" "$(at_most "$r" 1.2)"
fi

case="--from the last bucket"
if can_time "$case" "full sweep" "< 0.1" \
  "$(first "$from_missing" "$timing_missing")" "$from_problem"; then
  progress "timing --from the last bucket"
  compare direct "$SWEEP_WARMUP" "$SWEEP_RUNS" "$SWEEP_ROUNDS" "$tmp/timed.out" \
    full "$(quoted "$tile_batch" empty/ out/)" \
    from "$(quoted "$tile_batch" --from "$LAST_BUCKET" empty/ out/)"
  r=$(fixed "${ratio[from]}")
  row "$case" "full sweep" "$(show "${seconds[from]}")" \
    "$(show "${seconds[full]}")" "$r" "< 0.1" "$(below "$r" 0.1)"
fi

case="--list, empty work tree"
if can_time "$case" "full sweep" "<= 1.1" \
  "$(first "$list_missing" "$timing_missing")" "$list_problem"; then
  progress "timing --list over the empty work tree"
  compare direct "$SWEEP_WARMUP" "$SWEEP_RUNS" "$SWEEP_ROUNDS" "$tmp/timed.out" \
    full "$(quoted "$tile_batch" empty/ out/)" \
    list "$(quoted "$tile_batch" --list empty/ out/)"
  r=$(fixed "${ratio[list]}")
  row "$case" "full sweep" "$(show "${seconds[list]}")" \
    "$(show "${seconds[full]}")" "$r" "<= 1.1" "$(at_most "$r" 1.1)"
fi

case="full sweep, empty work tree, --map"
if can_time "$case" "full sweep" "<= 1.2" \
  "$(first "$map_missing" "$timing_missing")" "$map_problem"; then
  progress "timing the full sweep with --map"
  compare direct "$SWEEP_WARMUP" "$SWEEP_RUNS" "$SWEEP_ROUNDS" "$tmp/timed.out" \
    full "$(quoted "$tile_batch" empty/ out/)" \
    map "$(quoted "$tile_batch" --map "$tmp/timed_map.svg" empty/ out/)"
  r=$(fixed "${ratio[map]}")
  row "$case" "full sweep" "$(show "${seconds[map]}")" \
    "$(show "${seconds[full]}")" "$r" "<= 1.2" "$(at_most "$r" 1.2)"
fi

case="map size, a tile in every bucket"
if can_time "$case" "-" "<= $MAP_LIMIT_MIB MiB" "$map_missing" "$map_problem"; then
  row "$case" "-" "$(mib "$map_kib")" - - "<= $MAP_LIMIT_MIB MiB" \
    "$( ((map_kib <= MAP_LIMIT_MIB * MIB_KIB)) && echo yes || echo no)"
fi

case="$SPREAD_TILES builds of $BUILD_SECONDS s, --list into parallel -j $SPREAD_JOBS --tile"
if can_time "$case" "one sweep" "<= 0.2" \
  "$(first "$list_missing" "$parallel_missing" "$timing_missing")" \
  "$(first "$list_problem" "$spread_problem")"; then
  progress "timing $SPREAD_TILES slow builds, one sweep and $SPREAD_JOBS parallel jobs"
  compare shell "$SPREAD_WARMUP" "$SPREAD_RUNS" "$SPREAD_ROUNDS" "$tmp/timed.out" \
    sweep "$spread_sweep" spread "$spread_command"
  r=$(fixed "${ratio[spread]}")
  row "$case" "one sweep" "$(show "${seconds[spread]}")" \
    "$(show "${seconds[sweep]}")" "$r" "<= 0.2" "$(at_most "$r" 0.2)"
fi

case="$PRESENT_TILES builds"
if can_time "$case" "ref_driver" "<= 0.8" "$timing_missing" ""; then
  progress "timing the populated work tree"
  compare direct "$DRIVER_WARMUP" "$DRIVER_RUNS" "$DRIVER_ROUNDS" "$tmp/timed.out" \
    ref_driver "$(quoted "$ref_driver" populated/ out/)" \
    driver "$(quoted "$tile_batch" populated/ out/)"
  r=$(fixed "${ratio[driver]}")
  row "$case" "ref_driver" "$(show "${seconds[driver]}")" \
    "$(show "${seconds[ref_driver]}")" "$r" "<= 0.8" "$(at_most "$r" 0.8)"
fi

# ------------------------------------------------------------ system calls
# census <trace>: sorts the calls of an strace -f log into the sweep's trace
# writes, its probes (any call naming a path under DEM-3/, whose path goes to
# <trace>.paths) and the others (counted by name in <trace>.others). Prints
# "<trace writes> <probes> <others>".
census() {
  awk -v paths="$1.paths" -v others="$1.others" '
    $2 == "+++" || $2 == "---" || $2 == "<..." { next }  # exits, signals, resumptions
    match($0, /"[^"]*DEM-3\/[^"]*"/) {
      probes++; print substr($0, RSTART + 1, RLENGTH - 2) > paths; next }
    $2 == "write(1," && $3 == "\"Bucket" { writes++; next }
    { name = $2; sub(/\(.*/, "", name); count[name]++; other++ }
    END {
      for (name in count) print count[name], name > others
      printf "%d %d %d\n", writes, probes, other }' "$1"
}
strace_missing=$(why_missing strace strace)
[[ ${TERRAIN_BENCH_STRACE:-1} != 0 ]] || strace_missing="TERRAIN_BENCH_STRACE=0"

case="sweep: other system calls"
target="<= $SWEEP_OTHER_CALLS_LIMIT"
sweep_others=""
if can_time "$case" "-" "$target" "$strace_missing" ""; then
  progress "counting the system calls of a sweep under strace (slow)"
  strace -f -qq -s 4096 -o "$tmp/strace.sweep" "$tile_batch" empty/ out/ >/dev/null 2>>"$log"
  read -r writes probes sweep_others < <(census "$tmp/strace.sweep")
  awk '{ print; print $0 ".gz" }' "$tmp/sweep_paths.txt" >"$tmp/expected_probes.txt"
  {
    echo "sweep: $writes trace writes, $probes probes, $sweep_others other calls:"
    sort -rn "$tmp/strace.sweep.others"
  } >>"$log"
  if ! cmp -s "$tmp/strace.sweep.paths" "$tmp/expected_probes.txt"; then
    fail_row "$case" "-" "$target" "the sweep does not probe exactly the .arr and .arr.gz path of every bucket, in sweep order"
  elif ((writes > BUCKETS)); then
    fail_row "$case" "-" "$target" "$writes trace writes for $BUCKETS buckets"
  else
    checked "the sweep probes exactly the .arr and .arr.gz path of every bucket, in order ($(grouped "$probes") calls), and makes $(grouped "$writes") trace writes"
    row "$case" "-" "$sweep_others" - - "$target" \
      "$(at_most "$sweep_others" "$SWEEP_OTHER_CALLS_LIMIT")"
  fi
fi

case="system calls per build"
build_calls_limit=$((BASELINE_CALLS_PER_BUILD + EXTRA_CALLS_PER_BUILD))
sweep_uncounted=""
[[ -n $sweep_others ]] || sweep_uncounted="the sweep's calls were not counted"
if can_time "$case" "baseline" "<= $build_calls_limit" \
  "$(first "$strace_missing" "$sweep_uncounted")" ""; then
  progress "counting the system calls of $PRESENT_TILES builds under strace (slow)"
  strace -f -qq -s 4096 -o "$tmp/strace.driver" "$tile_batch" populated/ out/ >/dev/null 2>>"$log"
  read -r _ _ driver_others < <(census "$tmp/strace.driver")
  # The populated run makes the sweep's calls too; what it makes beyond
  # them, over the builds, is the cost of one build.
  per_build=$(awk -v a="$driver_others" -v b="$sweep_others" -v n="$PRESENT_TILES" \
    'BEGIN { printf "%.1f", (a - b) / n }')
  {
    echo "$PRESENT_TILES builds: $driver_others calls besides trace writes and probes; per build, by name:"
    join -1 2 -2 2 -a 1 -e 0 -o '0,1.1,2.1' \
      <(sort -k 2 "$tmp/strace.driver.others") <(sort -k 2 "$tmp/strace.sweep.others") |
      awk -v n="$PRESENT_TILES" '$2 != $3 { printf "  %s %.2f\n", $1, ($2 - $3) / n }'
  } >>"$log"
  row "$case" "baseline" "$per_build" "$BASELINE_CALLS_PER_BUILD" - \
    "<= $build_calls_limit" "$(at_most "$per_build" "$build_calls_limit")"
fi

# -------------------------------------------------------------- peak memory
progress "measuring peak resident memory"
# peak_rss prints the peak resident and the peak anonymous figure in KiB;
# the C references' figures are context.
memory() { "$peak_rss" "$@" 2>>"$log"; }
kib() { memory "$@" | cut -d' ' -f1; }
# rss_row <case> <against> <ours KiB> <theirs KiB>
rss_row() {
  row "$1" "$2" "$(mib "$3")" "$(mib "$4")" - "<= 4 MiB" \
    "$( (($3 <= RSS_LIMIT_KIB)) && echo yes || echo no)"
}
# anon_row <case> <against> <ours "RSS anonymous" KiB> <theirs, the same>:
# the batch and CSV forms' resident size counts the raster's pages they
# have loaded from the page cache, shared and never copied; the target is
# on the process's own, anonymous memory.
anon_row() {
  local ours_rss ours_anon theirs_rss theirs_anon
  read -r ours_rss ours_anon <<<"$3"
  read -r theirs_rss theirs_anon <<<"$4"
  row "$1" "$2" "$(mib "$ours_anon") (RSS $(mib "$ours_rss"))" \
    "$(mib "$theirs_anon") (RSS $(mib "$theirs_rss"))" - "<= 4 MiB anonymous" \
    "$( ((ours_anon <= RSS_LIMIT_KIB)) && echo yes || echo no)"
}
section=landcover_lookup
rss_row "peak RSS, one position" "ref_lookup" \
  "$(kib /dev/null "$lookup" "$raster" "$timed_lon" "$timed_lat")" \
  "$(kib /dev/null "$ref_lookup" "$raster" "$timed_lon" "$timed_lat")"
case="anonymous memory, batch, $(grouped "$BATCH_POSITIONS")"
if can_time "$case" "ref_batch_lookup" "<= 4 MiB anonymous" "$batch_missing" "$batch_problem"; then
  anon_row "$case" "ref_batch_lookup" \
    "$(memory /dev/null "$lookup" "$raster" <"$positions")" \
    "$(memory /dev/null "$ref_batch" "$raster" <"$positions")"
fi
for name in box track; do
  file=${name}_positions
  file=${!file}
  case="anonymous memory, clustered, $(grouped "$(wc -l <"$file")") ($name)"
  if can_time "$case" "ref_batch_lookup" "<= 4 MiB anonymous" "$batch_missing" \
    "${clustered_problem[$name]:-}"; then
    anon_row "$case" "ref_batch_lookup" \
      "$(memory /dev/null "$lookup" "$raster" <"$file")" \
      "$(memory /dev/null "$ref_batch" "$raster" <"$file")"
  fi
done
case="anonymous memory, CSV, $(grouped "$BATCH_POSITIONS")"
if can_time "$case" "ref_batch_lookup" "<= 4 MiB anonymous" "$csv_missing" "$csv_problem"; then
  anon_row "$case" "ref_batch_lookup" \
    "$(memory /dev/null "$lookup" --csv "$raster" <"$csv_positions")" \
    "$(memory /dev/null "$ref_batch" "$raster" <"$positions")"
fi
section=tile_batch
rss_row "peak RSS, full sweep" "ref_sweep" \
  "$(kib /dev/null "$tile_batch" empty/ out/)" \
  "$(kib /dev/null "$ref_sweep" empty/)"
rss_row "peak RSS, $PRESENT_TILES builds" "ref_driver" \
  "$(kib /dev/null "$tile_batch" populated/ out/)" \
  "$(kib /dev/null "$ref_driver" populated/ out/)"

# ---------------------------------------------------------------- the table
progress_done
cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
compiler=$(awk -F= '/^CMAKE_CXX_COMPILER:/ { print $2 }' "$build/CMakeCache.txt")
tools=()
have hyperfine && tools+=("$(hyperfine --version)")
have gdalinfo && tools+=("$(gdalinfo --version | cut -d, -f1)")
[[ -n $rasterio_python ]] &&
  tools+=("rasterio $("$rasterio_python" -c 'import rasterio; print(rasterio.__version__)')")
[[ -n $numpy_python ]] &&
  tools+=("numpy $("$numpy_python" -c 'import numpy; print(numpy.__version__)')")
have parallel && tools+=("$(parallel --version | head -n 1)")
have strace && tools+=("$(strace -V | head -n 1 | sed 's/ -- version//')")
tool_list=$(printf '%s, ' "${tools[@]}")
printf 'Machine: %s CPUs, %s; kernel %s; %s\n' "$(nproc)" "${cpu:-unknown CPU}" \
  "$(uname -r)" "$("${compiler:-c++}" --version | head -n 1)"
printf 'Tools: %s\n' "${tool_list%, }"
for name in landcover_lookup tile_batch; do
  mapfile -t lines <<<"${rows[$name]%$'\n'}"
  printf '\n%s\n\n' "$name"
  print_table "case|against|ours|theirs|ratio|target|met" "${lines[@]}"
done
printf '\nFigures are medians. A ratio is ours / theirs: the median over rounds,\n'
printf 'run in alternating order, of the ratio within each round (for GDAL one\n'
printf 'position per process, the ratio of the two medians).\n'
if ((${#costs[@]} > 0)); then
  printf '\nCost per position\n\n'
  print_table "way of looking up|positions|per position" "${costs[@]}"
fi
printf '\nChecked before timing:\n'
printf -- '- %s\n' "${checks[@]}"
if ((${#failures[@]} > 0)); then
  printf '\nFailed checks (rows not timed):\n'
  printf -- '- %s\n' "${failures[@]}"
fi
if ((${#skip_reasons[@]} > 0)); then
  printf '\nSkipped:\n'
  for reason in "${skip_reasons[@]}"; do
    printf -- '- %s: %s\n' "$reason" "${skipped[$reason]}"
  done
fi
printf '\nRaw output: %s\n' "$log"
exit "$failed"
