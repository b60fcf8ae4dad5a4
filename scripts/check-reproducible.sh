#!/usr/bin/env bash
# Proves that the Windows downloads are reproducible: builds the zip and the
# installer from a fresh clone of the checked-out commit in another folder,
# later, under another time zone and umask, without ccache, and compares them
# byte for byte with ZIP and the MSI beside it (what `make dist-windows` made
# in this checkout). Without ZIP it builds twice, in two folders, and compares
# those.
# Usage: check-reproducible.sh [ZIP]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
name=tulvex-2.0-windows-x64
commit=$(git -C "$here" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One build of the zip from a clone of the commit in FOLDER; echoes the zip.
# Nothing comes along from this checkout but the commit: no build folder, no
# compiler cache; the tests are left out, they do not go into the zip.
build_in() {
  local folder=$1
  git clone -q --no-checkout "$here" "$folder" >&2
  git -C "$folder" -c advice.detachedHead=false checkout -q "$commit" >&2
  echo "Building the zip again in $folder ($(date -u +%T) UTC)" >&2
  (cd "$folder" && CCACHE_DISABLE=1 make -s dist-windows BUILD_DIR=out \
     CMAKE_FLAGS="-DBUILD_TESTING=OFF -DTULVEX_WERROR=ON" >&2)
  echo "$folder/out-windows/$name.zip"
}

if [ $# -ge 1 ]; then
  first=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  [ -f "$first" ] || { echo "$1: no such zip" >&2; exit 1; }
  [ -f "${first%.zip}.msi" ] || { echo "${first%.zip}.msi: no installer beside the zip" >&2; exit 1; }
  if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
    echo "The checkout has uncommitted changes: $1 was not built from $commit alone" >&2
    exit 1
  fi
else
  first=$(build_in "$work/first/tulvex")
fi
# Zip times have two seconds' resolution: make sure the clock moved on.
sleep 2
second=$(export TZ=Pacific/Auckland; umask 0002; build_in "$work/second-build/elsewhere")

sum() { sha256sum "$1" | cut -d' ' -f1; }
for f in "$first" "$second" "${first%.zip}.msi" "${second%.zip}.msi"; do echo "$f: $(sum "$f")"; done
for f in "$first" "$second"; do
  (cd "$(dirname "$f")" && sha256sum -c --quiet SHA256SUMS) ||
    { echo "SHA256SUMS beside $f does not match the downloads" >&2; exit 1; }
  grep -q " $name.msi\$" "$(dirname "$f")/SHA256SUMS" || { echo "SHA256SUMS beside $f leaves out the installer" >&2; exit 1; }
done
same_msi=true
cmp -s "${first%.zip}.msi" "${second%.zip}.msi" || same_msi=false
if $same_msi && cmp -s "$first" "$second" && cmp -s "$(dirname "$first")/SHA256SUMS" "$(dirname "$second")/SHA256SUMS"; then
  echo "The Windows zip and installer are reproducible."
  exit 0
fi
if ! $same_msi; then
  # Tables, the files in the cabinet, then the package's summary.
  echo "The two installers differ:" >&2
  msidiff -t -l "${first%.zip}.msi" "${second%.zip}.msi" >&2 || true
  diff <(msiinfo suminfo "${first%.zip}.msi") <(msiinfo suminfo "${second%.zip}.msi") >&2 || true
  cmp -s "$first" "$second" && exit 1
fi
# Say which entry differs, to start the search there.
echo "The two zips differ:" >&2
for f in "$first" "$second"; do mkdir -p "$work/unpacked/$(sum "$f")"; (cd "$work/unpacked/$(sum "$f")" && cmake -E tar xf "$f"); done
diff -r "$work/unpacked/$(sum "$first")" "$work/unpacked/$(sum "$second")" >&2 ||
  echo "(same contents: the zips differ in their entries' times, modes or order)" >&2
exit 1
