#!/usr/bin/env bash
# Installs a build into a temporary prefix, as a user without root would,
# with the programs stripped, and runs the installed programs from there.
#   install_smoke.sh <source dir> <build dir> <scratch dir> <readelf>
source "$(dirname "$0")/common.sh"
src=$1
build=$2
scratch=$3
readelf=$4

rm -rf "$scratch"
mkdir -p "$scratch/run"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" --strip

# Exactly these files.
expected="bin/landcover_lookup
bin/tile_batch
share/doc/terrain-tools/README
share/doc/terrain-tools/changelog.Debian.gz
share/doc/terrain-tools/copyright
share/man/man1/landcover_lookup.1.gz
share/man/man1/tile_batch.1.gz
share/terrain-tools/landcover.vrt"
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
[[ "$installed" == "$expected" ]] ||
  fail "installed other files than expected: $installed"
for program in tile_batch landcover_lookup; do
  [[ -x "$prefix/bin/$program" ]] || fail "not executable: bin/$program"
  sections=$("$readelf" -S --wide "$prefix/bin/$program") ||
    fail "readelf cannot read bin/$program"
  [[ "$sections" != *" .symtab "* ]] || fail "bin/$program is not stripped"
  gzip -t "$prefix/share/man/man1/$program.1.gz" ||
    fail "manual page of $program is not a good gzip file"
done
gzip -t "$prefix/share/doc/terrain-tools/changelog.Debian.gz" ||
  fail "changelog.Debian.gz is not a good gzip file"

cd "$scratch/run"

# tile_batch without arguments: the usage line and exit status 255.
status=0
out=$("$prefix/bin/tile_batch" 2>&1) || status=$?
expected="Usage: $prefix/bin/tile_batch <work_base> <output_base>"
[[ "$status" == 255 ]] || fail "tile_batch without arguments: exit $status"
# The first line is the usage line; later lines may show further forms.
[[ "${out%%$'\n'*}" == "$expected" ]] ||
  fail "tile_batch without arguments printed: $out"
echo "ok: installed tile_batch prints its usage line and exits with 255"

# A full sweep of the sample work tree with the sample builder.
cp "$src/sample/construct" ./construct
chmod +x ./construct
status=0
"$prefix/bin/tile_batch" "$src/sample/work/" out/ > sweep.log || status=$?
[[ "$status" == 0 ]] || { cat sweep.log >&2; fail "sample sweep: exit $status"; }
traces=$(grep -c '^Bucket = ' sweep.log)
tiles=$(find "$src/sample/work/DEM-3" -name '*.arr' -o -name '*.arr.gz' |
  sed 's/\.gz$//' | sort -u | wc -l)
built=$(grep -cx '\[Finished successfully\]' sweep.log)
[[ "$traces" == 67994 ]] || fail "sample sweep traced $traces buckets"
[[ "$built" == "$tiles" ]] || fail "sample sweep built $built of $tiles tiles"
echo "ok: installed tile_batch swept 67994 buckets and built $built tiles"

# The sample builder writes into its output base as a directory, with or
# without the trailing slash: one build from the last bucket, with out2.
[[ -f out/452528.tile ]] || fail "sample sweep wrote no out/452528.tile"
status=0
"$prefix/bin/tile_batch" --from 2960632 "$src/sample/work/" out2 > last.log || status=$?
[[ "$status" == 0 && -f out2/2960632.tile ]] ||
  { cat last.log >&2; ls >&2; fail "sample builder with output base out2: exit $status, no out2/2960632.tile"; }
echo "ok: the sample builder writes into out/ and into out2 given without its slash"

# landcover_lookup on a full-size sparse raster holding one water cell, at
# column 6900, row 6270: byte 6270 * 43200 + 6900.
truncate -s 933120000 raster.bin
printf '\020' | dd of=raster.bin bs=1 seek=270870900 conv=notrunc status=none
status=0
out=$("$prefix/bin/landcover_lookup" raster.bin -122.5 37.75 2>&1) || status=$?
expected='File: raster.bin
Longitude: -122.5
Latitude: 37.75
Value is 16 "Water Bodies"'
[[ "$status" == 0 ]] || fail "landcover_lookup: exit $status: $out"
[[ "$out" == "$expected" ]] || fail "landcover_lookup printed: $out"
echo "ok: installed landcover_lookup reads the water cell of a sparse raster"

# A relative prefix is read from the directory the install runs in; the
# installed README names the VRT there by its absolute path.
(cd "$scratch" && cmake --install "$build" --prefix relative > /dev/null)
vrt="$scratch/relative/share/terrain-tools/landcover.vrt"
[[ -f "$vrt" ]] || fail "an install with a relative prefix put no VRT at $vrt"
grep -qF "$vrt" "$scratch/relative/share/doc/terrain-tools/README" ||
  fail "the README of an install with a relative prefix does not name $vrt"
echo "ok: an install with a relative prefix names its VRT by its absolute path"

rm -rf "$scratch"
