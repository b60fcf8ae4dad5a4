#!/usr/bin/env bash
# Builds the Windows installer from dist/windows/tulvex.wxs with wixl: both
# programs, the German read-me, the Start menu link, the verb on .vbp and .vbg
# files and the entry under installed programs (see the .wxs for what each
# does). The same commit gives the same bytes, whoever builds it, in whatever
# folder, at whatever time:
# - every time in it is the commit's date: the files' times in the cabinet
#   from their modification times, the package's "created" and "last saved"
#   from the clock, which faketime stops at that date while wixl runs;
# - the product code follows from the version (a new version is a new
#   product, which the fixed upgrade code lets replace the old one), the
#   package code from every byte that goes into the package; wixl would draw
#   the latter at random.
# wixl writes two things that Windows Installer reads otherwise, set right
# afterwards: the registry root HKMU (-1 in the Registry table, which
# wixl 0.101 writes as 4) and the 64-bit flag of the components, which go
# to the 64-bit Program Files and registry.
# Usage: make-msi.sh WINDOWS_BUILD_DIR OUTPUT.msi [VERSION]
# (VERSION only for the tests, which build a later and an earlier package of
# the same programs to see one replace the other.)
set -euo pipefail
win_build=$(cd "$1" && pwd)
output=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")/.." && pwd)
version=${3:-$(sed -n 's/^project(tulvex_upgrade_wizard VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")}
[ -n "$version" ] || { echo "make-msi: no version in CMakeLists.txt" >&2; exit 1; }
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif [ "$(git -C "$here" rev-parse --show-toplevel 2>/dev/null)" = "$here" ]; then
  epoch=$(git -C "$here" log -1 --format=%ct)
else
  echo "make-msi: no git history here and SOURCE_DATE_EPOCH is not set; cannot date the installer" >&2
  exit 1
fi
for tool in wixl msibuild msiinfo faketime; do
  command -v "$tool" >/dev/null || { echo "make-msi: $tool is missing (scripts/install-deps.sh --windows)" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for exe in tulvex-wizard.exe tulvex-upgrade.exe; do
  [ -f "$win_build/bin/$exe" ] || { echo "$exe not built" >&2; exit 1; }
  cp "$win_build/bin/$exe" "$stage/"
done
# Windows' editor wants CR LF; the icon is the program's own.
sed 's/$/\r/' "$here/dist/windows/LIESMICH.txt" >"$stage/LIESMICH.txt"
cp "$here/src/win32/resources/tulvex.ico" "$stage/"
chmod 0644 "$stage"/*
touch -h -d "@$epoch" "$stage"/*

# A UUID made from a text (hashed): the same text, the same UUID.
uuid_of() {
  local h
  h=$(printf '%s' "$1" | sha256sum | cut -c1-32)
  h=${h:0:12}5${h:13:3}$(printf '%x' $((0x${h:16:1} & 3 | 8)))${h:17}
  printf '%s-%s-%s-%s-%s' "${h:0:8}" "${h:8:4}" "${h:12:4}" "${h:16:4}" "${h:20:12}" | tr a-f A-F
}
product_code=$(uuid_of "Tulvex 2.0 - Upgrade-Wizard $version")
package_code=$(uuid_of "$version $(cd "$stage" && sha256sum ./* "$here/dist/windows/tulvex.wxs" | cut -d' ' -f1)")

made=$stage/made.msi
# wixl finds the files named in the .wxs relative to the folder it runs in.
(cd "$stage" && TZ=UTC faketime -f "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" \
  wixl --arch x64 -D Version="$version" -D ProductCode="$product_code" -D PackageCode="$package_code" \
    -D Bin=. -D ReadMe=LIESMICH.txt -D Icon=tulvex.ico -o "$made" "$here/dist/windows/tulvex.wxs")
TZ=UTC faketime -f "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" sh -c '
  msibuild "$1" -s "Tulvex 2.0 - Upgrade-Wizard" "Tulvex-Entwickler" "x64;1031" "{$2}" &&
  msibuild "$1" -q "UPDATE \`Registry\` SET \`Root\` = -1 WHERE \`Root\` = 4" \
    -q "UPDATE \`Component\` SET \`Attributes\` = 256 WHERE \`Attributes\` = 0" \
    -q "UPDATE \`Component\` SET \`Attributes\` = 260 WHERE \`Attributes\` = 4"' - "$made" "$package_code"

# What the package holds is what it should: the codes, the roots, the files.
summary=$(msiinfo suminfo "$made")
grep -q "^Revision number (UUID): {$package_code}\$" <<<"$summary" || { echo "make-msi: the package code did not take" >&2; exit 1; }
grep -q "^Template: x64;1031\$" <<<"$summary" || { echo "make-msi: the package is not for x64" >&2; exit 1; }
if msiinfo export "$made" Registry | awk -F'\t' 'NR > 3 && $2 != "-1"' | grep -q .; then
  echo "make-msi: a registry value of the package is not under HKMU" >&2
  exit 1
fi
if msiinfo export "$made" Component | awk -F'\t' 'NR > 3 && int($4 / 256) % 2 != 1' | grep -q .; then
  echo "make-msi: a component of the package is not a 64-bit one" >&2
  exit 1
fi
unpacked=$stage/unpacked
mkdir "$unpacked"
msiextract -C "$unpacked" "$made" >/dev/null
for file in tulvex-wizard.exe tulvex-upgrade.exe LIESMICH.txt; do
  cmp -s "$unpacked/Tulvex 2.0/$file" "$stage/$file" || { echo "make-msi: $file in the package differs" >&2; exit 1; }
done
mv "$made" "$output"
