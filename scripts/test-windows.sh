#!/usr/bin/env bash
# Runs the Windows build under Wine: the core's test programs, then the console
# tool on a copy of a real project, compared byte for byte with the Linux build.
# Usage: test-windows.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail
win_build=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)

export WINEDEBUG=-all
export WINEPREFIX="$win_build/wineprefix"
# No Mono or Gecko installers: nothing here needs .NET or a browser engine.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64

started=$(date +%s)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix (first start takes a few seconds)"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w || true
fi

(cd "$win_build" && ctest --output-on-failure -j1)

corpus="$here/../shared/corpus/tannerhelland-mapeditor"
if [ ! -x "$win_build/bin/tulvex-upgrade.exe" ]; then
  echo "tulvex-upgrade.exe not built; console comparison skipped"
elif [ ! -d "$corpus" ]; then
  echo "corpus not found beside the checkout (../shared/corpus); console comparison skipped"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for side in linux windows; do
    cp -r "$corpus" "$work/$side"
    chmod -R u+w "$work/$side"
    # Old names in the code part of two members, and the old reference.
    sed -i '/^Attribute VB_Name/a Private Sub UseMenu(): Tulvex.PopUp 1: TULVEX.init: End Sub' \
      "$work/$side/Subs.bas" "$work/$side/pdOpenSaveDialog.cls"
    printf 'Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Windows\\System32\\tulvex.dll#Tulvex 1.0\r\n' \
      >> "$work/$side/Map Editor.vbp"
  done
  (cd "$work/linux" && "$linux_build/bin/tulvex-upgrade" --all --overwrite-backups "Map Editor.vbp" >/dev/null)
  (cd "$work/windows" && "$wine" "$win_build/bin/tulvex-upgrade.exe" --all --overwrite-backups "Map Editor.vbp" >/dev/null)
  if diff -r "$work/linux" "$work/windows"; then
    echo "Console run under Wine: same bytes as on Linux"
  else
    echo "Console run under Wine differs from Linux" >&2
    exit 1
  fi
fi
echo "Windows step took $(( $(date +%s) - started )) s"
