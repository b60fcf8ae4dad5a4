#!/usr/bin/env bash
# Packs what a Windows user downloads: the wizard, the console tool and a
# German read-me, in one zip beside the Windows build, the installer of the
# same (scripts/make-msi.sh), and SHA256SUMS of both beside them. Both are
# reproducible: the same commit gives the same bytes, whoever packs them, in
# whatever folder, at whatever time (scripts/check-reproducible.sh proves it).
# Usage: dist-windows.sh WINDOWS_BUILD_DIR
set -euo pipefail
win_build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
name=tulvex-2.0-windows-x64
# Every time in the zip is the commit's date; outside a git checkout (a source
# tarball) SOURCE_DATE_EPOCH says it, as reproducible builds agree to.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif [ "$(git -C "$here" rev-parse --show-toplevel 2>/dev/null)" = "$here" ]; then
  epoch=$(git -C "$here" log -1 --format=%ct)
else
  echo "dist-windows: no git history here and SOURCE_DATE_EPOCH is not set; cannot date the zip" >&2
  exit 1
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

mkdir "$stage/$name"
for exe in tulvex-wizard.exe tulvex-upgrade.exe; do
  [ -f "$win_build/bin/$exe" ] || { echo "$exe not built" >&2; exit 1; }
  cp "$win_build/bin/$exe" "$stage/$name/"
done
# Windows' editor wants CR LF.
sed 's/$/\r/' "$here/dist/windows/LIESMICH.txt" >"$stage/$name/LIESMICH.txt"
# Nothing of the packer's machine goes in: modes not from the umask, times
# not from the clock (zip keeps local time, hence UTC), no owner (-X), and
# the entries in one fixed order.
chmod 0755 "$stage/$name"
chmod 0644 "$stage/$name"/*
touch -h -d "@$epoch" "$stage/$name" "$stage/$name"/*
rm -f "$win_build/$name.zip" "$win_build/$name.msi" "$win_build/SHA256SUMS"
(
  cd "$stage"
  mapfile -t entries < <(printf '%s\n' "$name/" "$name"/* | LC_ALL=C sort)
  TZ=UTC zip -X -q -9 "$win_build/$name.zip" "${entries[@]}"
)
# What the zip holds is what the test step ran: unpacked again and compared.
check=$(mktemp -d)
(cd "$check" && cmake -E tar xf "$win_build/$name.zip")
for exe in tulvex-wizard.exe tulvex-upgrade.exe; do
  cmp -s "$check/$name/$exe" "$win_build/bin/$exe" || { echo "$exe in the zip differs from the build" >&2; exit 1; }
done
rm -rf "$check"
SOURCE_DATE_EPOCH=$epoch bash "$here/scripts/make-msi.sh" "$win_build" "$win_build/$name.msi"
(cd "$win_build" && sha256sum "$name.zip" "$name.msi" >SHA256SUMS)
echo "$win_build/$name.zip:"
(cd "$stage/$name" && for f in *; do printf '  %-20s %9d bytes\n' "$f" "$(stat -c %s "$f")"; done)
echo "$win_build/$name.msi: $(stat -c %s "$win_build/$name.msi") bytes"
echo "$win_build/SHA256SUMS:"
sed 's/^/  /' "$win_build/SHA256SUMS"
