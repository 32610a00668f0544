#!/usr/bin/env bash
# Builds the Debian package of a build with CPack, lists it, checks what it
# holds, its control fields and that its programs run, and has lintian check
# it: no error, no warning but those listed below with their reasons, and
# none of the informational tags of a program built without hardening.
#   deb_package.sh <cpack> <build dir> <scratch dir> <package name> <version> <lintian>
source "$(dirname "$0")/common.sh"
cpack=$1
build=$2
scratch=$3
name=$4
version=$5
lintian=$6

# The lintian warnings this package is known to draw, one a line: the tag,
# then why it stands.
accepted_warnings="
initial-upload-closes-no-bugs  not uploaded to Debian, so there is no ITP bug to close
"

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
./usr/share/doc/$name/README
./usr/share/doc/$name/changelog.Debian.gz
./usr/share/doc/$name/copyright
./usr/share/man/man1/landcover_lookup.1.gz
./usr/share/man/man1/tile_batch.1.gz
./usr/share/$name/landcover.vrt"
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

# The changelog's latest entry is this version; the copyright file is in
# Debian's machine-readable format.
dpkg-deb -x "$deb" "$scratch/root"
doc=$scratch/root/usr/share/doc/$name
top=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)
[[ "$top" == "$name ($version) "* ]] ||
  fail "changelog.Debian.gz begins with: $top"
format=https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
[[ "$(head -n 1 "$doc/copyright")" == "Format: $format" ]] ||
  fail "copyright is not in copyright-format 1.0"
grep -qx 'License: Expat' "$doc/copyright" || fail "copyright names no Expat (MIT) licence"
# The manual pages' footers give the project's version: the package's,
# without its Debian revision.
for program in tile_batch landcover_lookup; do
  footer=$(gzip -dc "$scratch/root/usr/share/man/man1/$program.1.gz" | grep '^\.TH ')
  [[ "$footer" == *" \"$name ${version%-*}\" "* ]] ||
    fail "the footer of $program(1) lacks the version ${version%-*}: $footer"
done

# The programs as packaged run.
status=0
out=$("$scratch/root/usr/bin/tile_batch" 2>&1) || status=$?
# The first line is the usage line; later lines may show further forms.
[[ "$status" == 255 && "${out%%$'\n'*}" == *" <work_base> <output_base>" ]] ||
  fail "packaged tile_batch: exit $status: $out"
status=0
out=$("$scratch/root/usr/bin/landcover_lookup" 2>&1) || status=$?
[[ "$status" == 1 && "${out%%$'\n'*}" == *" <filename> <lon> <lat>" ]] ||
  fail "packaged landcover_lookup: exit $status: $out"
echo "ok: $(basename "$deb") holds the tools, their manual pages and their docs"

# lintian: errors fail the check, and so do warnings not accepted above.
echo "== lintian $(basename "$deb")"
"$lintian" -I --fail-on none "$deb" 2>&1 | tee "$scratch/lintian" ||
  fail "lintian could not check $(basename "$deb")"
errors=$(grep -c '^E: ' "$scratch/lintian") || true
((errors == 0)) || fail "lintian reports $errors errors (above)"
while read -r tag; do
  grep -q "^$tag " <<<"$accepted_warnings" ||
    fail "lintian warning $tag is not accepted in $0"
done < <(awk '$1 == "W:" {print $3}' "$scratch/lintian" | sort -u)
# Of the informational tags, those of a program built without the usual
# hardening, or shipped with sections it does not need, fail the check too.
refused=$(awk '$1 == "I:" && ($3 ~ /^hardening-/ || $3 == "binary-has-unneeded-section")' \
  "$scratch/lintian")
[[ -z "$refused" ]] || fail "lintian finds the programs unhardened: $refused"
echo "ok: lintian reports no error, only the accepted warnings and no hardening tag"

rm -rf "$scratch"
