#!/usr/bin/env bash
# Packs what a Windows user downloads: the wizard, the console tool and a
# German read-me, in one zip beside the Windows build.
# Usage: dist-windows.sh WINDOWS_BUILD_DIR
set -euo pipefail
win_build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
name=tulvex-2.0-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

mkdir "$stage/$name"
for exe in tulvex-wizard.exe tulvex-upgrade.exe; do
  [ -f "$win_build/bin/$exe" ] || { echo "$exe not built" >&2; exit 1; }
  cp "$win_build/bin/$exe" "$stage/$name/"
done
# Windows' editor wants CR LF.
sed 's/$/\r/' "$here/dist/windows/LIESMICH.txt" >"$stage/$name/LIESMICH.txt"
rm -f "$win_build/$name.zip"
(cd "$stage" && cmake -E tar cf "$win_build/$name.zip" --format=zip "$name")
# What the zip holds is what the test step ran: unpacked again and compared.
check=$(mktemp -d)
(cd "$check" && cmake -E tar xf "$win_build/$name.zip")
for exe in tulvex-wizard.exe tulvex-upgrade.exe; do
  cmp -s "$check/$name/$exe" "$win_build/bin/$exe" || { echo "$exe in the zip differs from the build" >&2; exit 1; }
done
rm -rf "$check"
echo "$win_build/$name.zip:"
(cd "$stage/$name" && for f in *; do printf '  %-20s %9d bytes\n' "$f" "$(stat -c %s "$f")"; done)
