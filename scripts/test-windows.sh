#!/usr/bin/env bash
# Runs the Windows build under Wine, on a display of its own: the test
# programs (the wizard's windows in process among them), the console tool and
# the wizard on a copy of a real project, each compared byte for byte with the
# Linux console tool's run, the shipped executables' form, and the installer
# (scripts/installer-test.sh).
# Usage: test-windows.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail
win_build=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=wine-session.sh
source "$here/scripts/wine-session.sh"

started=$(date +%s)
work=$(mktemp -d)
cleanup() {
  stop_display
  rm -f "${share_link:-}"
  rm -rf "$work"
}
trap cleanup EXIT

# What a Windows user gets: GUI and console programs that need only DLLs
# every Windows has, and the wizard's manifest.
check_executable() {
  local exe=$1 subsystem=$2 dll headers
  [ -f "$exe" ] || { echo "$exe not built" >&2; exit 1; }
  headers=$(x86_64-w64-mingw32-objdump -p "$exe")
  grep -q "Subsystem.*($subsystem)" <<<"$headers" ||
    { echo "$(basename "$exe"): not a $subsystem program" >&2; exit 1; }
  for dll in $(sed -n 's/^\s*DLL Name: //p' <<<"$headers"); do
    case "${dll,,}" in
      kernel32.dll | user32.dll | gdi32.dll | comdlg32.dll | advapi32.dll | msvcrt.dll | shell32.dll) ;;
      *) echo "$(basename "$exe") needs $dll, which Windows does not ship" >&2; exit 1 ;;
    esac
  done
  echo "$(basename "$exe"): $subsystem program, $(stat -c %s "$exe") bytes, imports only system DLLs"
}
check_executable "$win_build/bin/tulvex-wizard.exe" "Windows GUI"
check_executable "$win_build/bin/tulvex-upgrade.exe" "Windows CUI"
for setting in '>true/pm</dpiAware>' '>PerMonitorV2</dpiAwareness>' '>true</longPathAware>' \
  Microsoft.Windows.Common-Controls asInvoker; do
  grep -aq "$setting" "$win_build/bin/tulvex-wizard.exe" || { echo "the wizard's manifest lacks $setting" >&2; exit 1; }
done
for setting in '>true</longPathAware>' asInvoker; do
  grep -aq "$setting" "$win_build/bin/tulvex-upgrade.exe" ||
    { echo "the console tool's manifest lacks $setting" >&2; exit 1; }
done

# A real project with old names put in, converted by the Linux console tool:
# what the console tool and the wizard under Wine must write too.
corpus="$here/../shared/corpus/tannerhelland-mapeditor"
project="Map Editor.vbp"
if [ -d "$corpus" ]; then
  cp -r "$corpus" "$work/input"
  chmod -R u+w "$work/input"
  # Old names in the code part of two members, and the old reference.
  sed -i '/^Attribute VB_Name/a Private Sub UseMenu(): Tulvex.PopUp 1: TULVEX.init: End Sub' \
    "$work/input/Subs.bas" "$work/input/pdOpenSaveDialog.cls"
  printf 'Reference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\Windows\\System32\\tulvex.dll#Tulvex 1.0\r\n' \
    >>"$work/input/$project"
  cp -r "$work/input" "$work/expected"
  (cd "$work/expected" && "$linux_build/bin/tulvex-upgrade" --all --overwrite-backups "$project" >/dev/null)
  export TULVEX_WIZARD_COMPARE="$work" TULVEX_WIZARD_PROJECT="$project"
else
  echo "corpus not found beside the checkout (../shared/corpus); the comparisons with Linux are skipped"
fi

start_display
create_prefix
wine_settings desktop
# A network share for the tests, \\tulvex-srv\projekte: Wine maps a share to
# the folder a link in its prefix names.
mkdir -p "$work/share" "$WINEPREFIX/dosdevices/unc/tulvex-srv"
share_link="$WINEPREFIX/dosdevices/unc/tulvex-srv/projekte"
ln -sfn "$work/share" "$share_link"
export TULVEX_TEST_SHARE='\\tulvex-srv\projekte'
(cd "$win_build" && ctest --output-on-failure -j1)

if [ -d "$work/input" ]; then
  cp -r "$work/input" "$work/console"
  (cd "$work/console" && "$wine" "$win_build/bin/tulvex-upgrade.exe" --all --overwrite-backups "$project" >/dev/null)
  if diff -r "$work/expected" "$work/console"; then
    echo "Console run under Wine: same bytes as on Linux"
  else
    echo "Console run under Wine differs from Linux" >&2
    exit 1
  fi

  echo "The wizard under Wine, driven from outside:"
  wine_settings windows
  cp -r "$work/input" "$work/wizard"
  bash "$here/scripts/wizard-end-to-end.sh" "$win_build" "$work/wizard" "$project" "$work/expected"
fi
# Projects written on Cyrillic and Traditional Chinese Windows, their member
# files stored under UTF-8 names as a checkout stores them: with --codepage
# the Windows build finds and converts the same members as the Linux one (a
# Big5 character whose trail byte is "T" is no old name in either).
for cp in 1251 950; do
  case $cp in
    1251) written=$'\xcc\xe5\xed\xfe.bas' name='Меню.bas' comment=$'\xce\xf2\xea\xf0\xfb\xf2\xfc' ;;
    950) written=$'\xa5\\\xaf\xe0.bas' name='功能.bas' comment=$'\xa1Tulvex.Init' ;;
  esac
  mkdir -p "$work/cp$cp/input"
  printf 'Type=Exe\r\nReference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\tulvex.dll#Tulvex 1.0\r\nModule=M; %s\r\n' \
    "$written" >"$work/cp$cp/input/P.vbp"
  printf 'Attribute VB_Name = "M"\r\n\x27 %s\r\nSub S()\r\n    Tulvex.PopUp Me\r\nEnd Sub\r\n' "$comment" \
    >"$work/cp$cp/input/$name"
  cp -r "$work/cp$cp/input" "$work/cp$cp/linux"
  cp -r "$work/cp$cp/input" "$work/cp$cp/wine"
  (cd "$work/cp$cp/linux" && "$linux_build/bin/tulvex-upgrade" --codepage $cp --all --no-backup P.vbp >/dev/null)
  (cd "$work/cp$cp/wine" && "$wine" "$win_build/bin/tulvex-upgrade.exe" --codepage $cp --all --no-backup P.vbp >/dev/null)
  if ! grep -q Tulvex2.PopUp "$work/cp$cp/linux/$name" || ! diff -r "$work/cp$cp/linux" "$work/cp$cp/wine"; then
    echo "Code page $cp: the console run under Wine differs from Linux" >&2
    exit 1
  fi
  echo "Code page $cp: the console run under Wine finds and converts the same member as on Linux"
done

# A project deep in a folder tree, at a path of more than 300 characters, on
# a local drive and by its network path on the share: the built console tool
# runs, writes its record and restores as the Linux tool does at a short path.
mkdir -p "$work/deep/input/Module"
printf 'Type=Exe\r\nReference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\tulvex.dll#Tulvex 1.0\r\nForm=frmMain.frm\r\nModule=Menu; Module\\Menu.bas\r\n' \
  >"$work/deep/input/Kasse.vbp"
printf 'Attribute VB_Name = "frmMain"\r\nSub Form_Load()\r\n    Tulvex.Init Me\r\nEnd Sub\r\n' >"$work/deep/input/frmMain.frm"
printf 'Attribute VB_Name = "Menu"\r\nSub Show()\r\n    TULVEX.PopUp 1\r\nEnd Sub\r\n' >"$work/deep/input/Module/Menu.bas"
cp -r "$work/deep/input" "$work/deep/run"
(cd "$work/deep/run" && "$linux_build/bin/tulvex-upgrade" --all Kasse.vbp >/dev/null)
cp -r "$work/deep/run" "$work/deep/restored"
(cd "$work/deep/restored" && "$linux_build/bin/tulvex-upgrade" --restore Kasse.vbp >/dev/null)
for where in local share; do
  if [ $where = local ]; then root="$work/deep/long" windows_root=$(winepath_of "$work")'\deep\long'
  else root="$work/share/long" windows_root='\\tulvex-srv\projekte\long'; fi
  relative=
  while [ $((${#windows_root} + ${#relative})) -le 300 ]; do relative+="\\Ablage ${#relative} der Kasse mit einem langen Namen"; done
  folder="$root${relative//\\//}"
  mkdir -p "$(dirname "$folder")"
  cp -r "$work/deep/input" "$folder"
  project="$windows_root$relative\\Kasse.vbp"
  "$wine" "$win_build/bin/tulvex-upgrade.exe" --all "$project" >/dev/null ||
    { echo "The console run at a path of ${#project} characters ($where) failed under Wine" >&2; exit 1; }
  diff -r "$work/deep/run" "$folder" ||
    { echo "The console run at a path of ${#project} characters ($where) differs from Linux" >&2; exit 1; }
  "$wine" "$win_build/bin/tulvex-upgrade.exe" --restore "$project" >/dev/null ||
    { echo "The restore at a path of ${#project} characters ($where) failed under Wine" >&2; exit 1; }
  diff -r "$work/deep/restored" "$folder" ||
    { echo "The restore at a path of ${#project} characters ($where) differs from Linux" >&2; exit 1; }
  echo "A run, its record and a restore at a path of ${#project} characters ($where) under Wine: as on Linux"
done

# Wildcards in operands are the program's own job on Windows, and a folder
# stands for the projects below it.
mkdir -p "$work/wild/Quellen/A" "$work/wild/Quellen/B"
printf 'Type=Exe\r\nForm=a.frm\r\n' >"$work/wild/Quellen/A/a.vbp"
printf 'Type=Exe\r\nForm=b.frm\r\n' >"$work/wild/Quellen/B/B.VBP"
listing=$(printf 'Quellen\\A\\a.vbp:\na.frm\n\nQuellen\\B\\B.VBP:\nb.frm')
for operand in 'Quellen\*\*.vbp' 'Quellen\*\*.VBP' 'Quellen'; do
  listed=$(cd "$work/wild" && "$wine" "$win_build/bin/tulvex-upgrade.exe" --list "$operand" | tr -d '\r')
  [ "$listed" = "$listing" ] || { printf 'tulvex-upgrade --list %s under Wine gave:\n%s\n' "$operand" "$listed" >&2; exit 1; }
done
echo "Wildcards and a folder as operands under Wine: as on Windows"

# The installer: installed, the verb's command line run to a whole run of the
# wizard, replaced by a later one, removed; per machine and per user.
wine_settings windows
bash "$here/scripts/installer-test.sh" "$win_build" "$linux_build"
echo "Windows step took $(($(date +%s) - started)) s"
