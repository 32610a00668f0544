#!/usr/bin/env bash
# Builds the Debian package of a build with CPack, lists it and checks what it
# holds, its control fields and that its programs run.
#   deb_package.sh <cpack> <build dir> <scratch dir> <package name> <version>
source "$(dirname "$0")/common.sh"
cpack=$1
build=$2
scratch=$3
name=$4
version=$5

rm -rf "$scratch"
mkdir -p "$scratch"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$scratch/${name}_${version}_$(dpkg --print-architecture).deb
[[ -f "$deb" ]] || { ls "$scratch" >&2; fail "no package $deb"; }

echo "== dpkg-deb -c $(basename "$deb")"
dpkg-deb -c "$deb" | tee "$scratch/contents"
echo "== control"
dpkg-deb -f "$deb" | tee "$scratch/control"

# Exactly these files, owned by root, programs executable by all.
expected="./usr/bin/landcover_lookup
./usr/bin/tile_batch
./usr/share/doc/$name/README.md
./usr/share/man/man1/landcover_lookup.1.gz
./usr/share/man/man1/tile_batch.1.gz"
files=$(awk '$1 !~ /^d/ {print $6}' "$scratch/contents" | sort)
[[ "$files" == "$expected" ]] ||
  fail "package holds other files than expected: $files"
if awk '$2 != "root/root" {bad = 1} END {exit !bad}' "$scratch/contents"; then
  fail "package holds files not owned by root"
fi
for program in tile_batch landcover_lookup; do
  grep -Eq "^-rwxr-xr-x .* \./usr/bin/$program\$" "$scratch/contents" ||
    fail "usr/bin/$program is not mode 0755"
done

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == "$name" ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
[[ -n "$(field Maintainer)" ]] || fail "no Maintainer"
[[ -n "$(field Description)" ]] || fail "no Description"
# Found by dpkg-shlibdeps from the libraries the programs link.
depends=$(field Depends)
[[ "$depends" == *"libc6 ("* ]] ||
  fail "Depends lacks libc6, so dpkg-shlibdeps did not run: $depends"

# The programs as packaged run.
dpkg-deb -x "$deb" "$scratch/root"
status=0
out=$("$scratch/root/usr/bin/tile_batch" 2>&1) || status=$?
[[ "$status" == 255 && "$out" == *" <work_base> <output_base>" ]] ||
  fail "packaged tile_batch: exit $status: $out"
status=0
out=$("$scratch/root/usr/bin/landcover_lookup" 2>&1) || status=$?
[[ "$status" == 1 && "$out" == *" <filename> <lon> <lat>" ]] ||
  fail "packaged landcover_lookup: exit $status: $out"
echo "ok: $(basename "$deb") holds the tools, their manual pages and the README"

rm -rf "$scratch"
