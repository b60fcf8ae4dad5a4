#!/usr/bin/env bash
# The Windows installer under Wine, as an administrator's deployment and a
# user's double click use it: `msiexec /i ... /qn` installs both programs, the
# Start menu link with the program's icon, the entry under installed
# programs and the verb "Mit Tulvex umstellen" on .vbp and .vbg files, each
# where its install context puts it; the verb's command line, read from the
# registry, starts the wizard with the project loaded (driven from outside
# with xdotool to a whole run, compared with the Linux console tool's);
# a later package replaces an earlier one and an earlier one is refused over
# a later one; `msiexec /x` leaves the prefix's files and registry as they
# were before. With the package's own default, per machine (ALLUSERS=1) and
# per user (ALLUSERS="").
# Usage: installer-test.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# (a running display and a Wine prefix are the caller's).
set -euo pipefail
win_build=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=wine-session.sh
source "$here/scripts/wine-session.sh"
# Wine would mirror the Start menu link into the desktop menus of the Linux
# user running the test: not wanted, and no part of what is tested.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

work=$(mktemp -d)
wizard=
cleanup() {
  [ -n "$wizard" ] && kill "$wizard" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

version=$(sed -n 's/^project(tulvex_upgrade_wizard VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
later_version=${version%.*}.$((${version##*.} + 1))
msi=$work/tulvex-2.0-windows-x64.msi
later_msi=$work/later.msi
bash "$here/scripts/make-msi.sh" "$win_build" "$msi"
bash "$here/scripts/make-msi.sh" "$win_build" "$later_msi" "$later_version"
product_code=$(msiinfo export "$msi" Property | sed -n "s/^ProductCode\t\([^\r]*\).*/\1/p")
later_code=$(msiinfo export "$later_msi" Property | sed -n "s/^ProductCode\t\([^\r]*\).*/\1/p")
upgrade_code=$(msiinfo export "$msi" Property | sed -n "s/^UpgradeCode\t\([^\r]*\).*/\1/p")

# Windows Installer keeps its own records under "packed" codes: each group
# of the GUID reversed, the last two by byte.
packed() {
  local g=${1//[\{\}-]/} out= i
  for ((i = 7; i >= 0; i--)); do out+=${g:i:1}; done
  for ((i = 11; i >= 8; i--)); do out+=${g:i:1}; done
  for ((i = 15; i >= 12; i--)); do out+=${g:i:1}; done
  for ((i = 16; i < 32; i += 2)); do out+=${g:i+1:1}${g:i:1}; done
  printf '%s' "$out"
}

# What of the prefix could be ours: every file and folder, and every
# registry line that names the program or one of its codes. Windows
# Installer's own cache folders, the machine's and the user's, are the
# system's (every Windows has them; a fresh prefix gets them at the first
# install), so only what lies in them counts.
state_of() {
  "$wineserver" -w
  (cd "$WINEPREFIX/drive_c" && find . | grep -vxE '\./windows/Installer|\./users/[^/]+/AppData/Roaming/Microsoft/Installer' |
    LC_ALL=C sort)
  echo "--- registry"
  cat "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" |
    grep -i -e tulvex -e "$(packed "$product_code")" -e "$(packed "$later_code")" -e "$(packed "$upgrade_code")" \
      -e "${product_code:1:36}" -e "${later_code:1:36}" -e "${upgrade_code:1:36}" | LC_ALL=C sort || true
}

# msiexec with a log; its exit status is Windows Installer's result (modulo
# 256, as any exit status).
msiexec() {
  local log=$work/msiexec-$((++msiexec_calls)).log status=0
  : >"$log"
  "$wine" msiexec "$@" /qn /l*v "$(winepath_of "$log")" >/dev/null 2>&1 || status=$?
  "$wineserver" -w
  last_log=$log
  return $status
}
msiexec_calls=0
last_log=

# A value from Wine's registry; fails when there is none.
reg_value() {
  local key=$1 name=$2 out
  if [ "$name" = "" ]; then
    out=$("$wine" reg query "$key" /ve 2>/dev/null) || return 1
  else
    out=$("$wine" reg query "$key" /v "$name" 2>/dev/null) || return 1
  fi
  sed -n 's/^ \{4\}[^ ].*  *REG_[A-Z_]*  *\(.*\)\r$/\1/p' <<<"$out" | head -1
}

verb_key='Software\Classes\SystemFileAssociations\.vbp\shell\TulvexUmstellen'

# Where an install went, by the root its verb landed under: HKEY_CURRENT_USER
# for a per-user install, HKEY_LOCAL_MACHINE for a per-machine one.
context_of_install() {
  if reg_value "HKEY_CURRENT_USER\\$verb_key\\command" "" >/dev/null; then
    echo user
  elif reg_value "HKEY_LOCAL_MACHINE\\$verb_key\\command" "" >/dev/null; then
    echo machine
  else
    fail "after the install the verb is in neither HKEY_CURRENT_USER nor HKEY_LOCAL_MACHINE"
  fi
}

# Everything the install put in place, for the context it went to.
check_installed() {
  local context=$1 shown_version=$2 code=$3 root products start_menu command exe folder link icon
  if [ "$context" = user ]; then
    root=HKEY_CURRENT_USER products='HKEY_CURRENT_USER\Software\Microsoft\Installer\Products'
    start_menu='/users/[^/]*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs'
  else
    root=HKEY_LOCAL_MACHINE products='HKEY_LOCAL_MACHINE\Software\Classes\Installer\Products'
    # Windows puts it into the Start menu of all users; Wine 8 into the
    # installing user's, whichever context it installs for.
    start_menu='/(ProgramData|users/[^/]*/AppData/Roaming)/Microsoft/Windows/Start Menu/Programs'
  fi
  # The verb on both types, its text, its icon, and a command line that
  # quotes the file's path.
  for type in vbp vbg; do
    local key="$root\\Software\\Classes\\SystemFileAssociations\\.$type\\shell\\TulvexUmstellen"
    [ "$(reg_value "$key" "")" = "Mit Tulvex umstellen" ] || fail "no verb \"Mit Tulvex umstellen\" on .$type under $root"
    command=$(reg_value "$key\\command" "") || fail "the verb on .$type has no command"
    [[ $command =~ ^\"([^\"]+\\tulvex-wizard\.exe)\"\ \"%1\"$ ]] ||
      fail "the verb's command on .$type is not \"WIZARD\" \"%1\": $command"
    exe=${BASH_REMATCH[1]}
    [ "$(reg_value "$key" Icon)" = "\"$exe\",0" ] || fail "the verb on .$type has not the wizard's icon"
  done
  # "Öffnen mit" lists the wizard for both types; the types' own keys are
  # left alone.
  for type in vbp vbg; do
    "$wine" reg query "$root\\Software\\Classes\\Applications\\tulvex-wizard.exe\\SupportedTypes" /v ".$type" \
      >/dev/null 2>&1 || fail "\"Öffnen mit\" does not list the wizard for .$type"
  done
  reg_value "$root\\Software\\Classes\\Applications\\tulvex-wizard.exe\\shell\\open\\command" "" >/dev/null ||
    fail "the wizard is not under Applications for \"Öffnen mit\""
  for type in vbp vbg; do
    if "$wine" reg query "$root\\Software\\Classes\\.$type" >/dev/null 2>&1; then
      fail "the install wrote under the extension's own key .$type"
    fi
  done
  # Both programs and the read-me, byte for byte those of the build.
  folder=$("$wine" winepath -u "${exe%\\*}" 2>/dev/null)
  for file in tulvex-wizard.exe tulvex-upgrade.exe; do
    cmp -s "$folder/$file" "$win_build/bin/$file" || fail "$file is not installed in $folder"
  done
  [ -f "$folder/LIESMICH.txt" ] || fail "LIESMICH.txt is not installed in $folder"
  # The Start menu link, to the wizard, with the program's icon.
  link=$(find "$WINEPREFIX/drive_c" -name 'Tulvex 2.0 - Upgrade-Wizard.lnk')
  [ -n "$link" ] && [ "$(wc -l <<<"$link")" -eq 1 ] || fail "not one Start menu link \"Tulvex 2.0 - Upgrade-Wizard\": $link"
  [[ $link =~ $start_menu/[^/]*$ ]] || fail "the Start menu link is not in the $context's Start menu: $link"
  grep -aq 'tulvex-wizard\.exe' <(tr -d '\0' <"$link") || fail "the Start menu link does not start the wizard"
  grep -aq 'tulvex\.ico' <(tr -d '\0' <"$link") || fail "the Start menu link lacks the program's icon"
  # The entry under installed programs: name, version, publisher, and the
  # icon, which Windows takes from the product's registration (ProductIcon,
  # the package's icon written out).
  local arp="HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
  reg_value "$arp" DisplayName >/dev/null 2>&1 ||
    arp="HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
  [ "$(reg_value "$arp" DisplayName)" = "Tulvex 2.0 - Upgrade-Wizard" ] || fail "no entry under installed programs"
  [ "$(reg_value "$arp" DisplayVersion)" = "$shown_version" ] || fail "the entry does not show version $shown_version"
  [ "$(reg_value "$arp" Publisher)" = "Tulvex-Entwickler" ] || fail "the entry does not name the publisher"
  icon=$(reg_value "$products\\$(packed "$code")" ProductIcon) || fail "the product has no icon"
  cmp -s "$("$wine" winepath -u "$icon" 2>/dev/null)" "$here/src/win32/resources/tulvex.ico" ||
    fail "the product's icon $icon is not the program's"
  echo "  installed ($context): $folder, the Start menu link, the verb on .vbp and .vbg, the entry $shown_version"
  verb_exe=$exe
}

check_removed() {
  diff <(echo "$before") <(state_of) >&2 || fail "the uninstall left behind what is listed above"
  echo "  removed again: every file and registry entry it added is gone"
}

# A small project of our own with old names, converted by the Linux console
# tool: what the wizard started through the verb must write. Its project file
# names a member in Windows-1252, as VB6 on a German Windows writes it.
make_project() {
  local folder=$1
  mkdir -p "$folder"
  printf 'Type=Exe\r\nReference=*\\G{11111111-2222-3333-4444-555555555555}#1.0#0#C:\\tulvex.dll#Tulvex 1.0\r\nForm=Kunden.frm\r\nModule=Menue; Men\xfc.bas\r\n' \
    >"$folder/Kunden Übersicht.vbp"
  printf 'VERSION 5.00\r\nBegin VB.Form Kunden\r\nEnd\r\nAttribute VB_Name = "Kunden"\r\nPrivate Sub Form_Click()\r\n    Tulvex.PopUp Me\r\nEnd Sub\r\n' \
    >"$folder/Kunden.frm"
  printf 'Attribute VB_Name = "Menue"\r\nPublic Sub Zeigen()\r\n    TULVEX.Init 1\r\nEnd Sub\r\n' >"$folder/Menü.bas"
}

# The verb's command line as Explorer runs it: the program it names, the
# project's path for %1. The wizard shows the project at once; "Alle
# Dateien", Alt+S, the final report, Alt+B, and the files are the Linux run's.
run_verb() {
  local exe=$1 folder=$work/verb/Projekte\ Ä project
  make_project "$folder"
  project="$folder/Kunden Übersicht.vbp"
  cp -r "$folder" "$work/verb/expected"
  (cd "$work/verb/expected" && "$linux_build/bin/tulvex-upgrade" --all "Kunden Übersicht.vbp" >/dev/null)
  local log=$work/verb/wine.log
  "$wine" "$exe" "$(winepath_of "$project")" 2>"$log" &
  wizard=$!
  wait_for 60 has_window "Tulvex 2.0 - Upgrade-Wizard" || fail "the verb's command line shows no wizard"
  focus "Tulvex 2.0 - Upgrade-Wizard"
  # From the text box: the open button, the list, "Alle Dateien"; only a
  # project loaded at the start enables it.
  xdotool key Tab Tab Tab space alt+s
  wait_for 120 has_window "Konvertierung erfolgreich" || fail "the project given on the command line was not loaded"
  focus "Konvertierung erfolgreich"
  xdotool key Return
  wait_for 30 no_window "Konvertierung erfolgreich" || fail "the final report did not close"
  focus "Tulvex 2.0 - Upgrade-Wizard"
  xdotool key alt+b
  wait_for 30 bash -c "! kill -0 $wizard" || fail "Alt+B did not end the wizard"
  wait "$wizard" || true
  wizard=
  diff -r "$work/verb/expected" "$folder" >&2 || fail "the verb's run differs from the Linux run"
  echo "  the verb's command line starts the wizard with the project loaded; its run is the Linux run, byte for byte"
}

echo "The installer under Wine:"
before=$(state_of)

# The package's own default. Windows installs it per user; Wine 8 takes
# ALLUSERS=2 for a per-machine install (it does not know MSIINSTALLPERUSER),
# and the context it took is said.
msiexec /i "$(winepath_of "$msi")" || fail "msiexec /i ended with $? (log: $(tail -5 "$last_log"))"
context=$(context_of_install)
check_installed "$context" "$version" "$product_code"
run_verb "$verb_exe"

# A later package of ours replaces this one: one entry, the later version.
msiexec /i "$(winepath_of "$later_msi")" || fail "the later package did not install over the earlier one"
check_installed "$(context_of_install)" "$later_version" "$later_code"
if reg_value "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code" DisplayName \
  >/dev/null 2>&1; then
  fail "the earlier package is still listed beside the later one"
fi
echo "  a later package ($later_version) replaces the earlier one"
# The earlier package over the later one is refused by its launch condition
# (a fatal error, 1603, which the shell sees modulo 256), and the later one
# stays. The condition's message is what a user sees then; Wine logs no text.
status=0
msiexec /i "$(winepath_of "$msi")" || status=$?
[ "$status" -eq $((1603 % 256)) ] || fail "the earlier package over the later one ended with $status, not 1603"
check_installed "$(context_of_install)" "$later_version" "$later_code"
msiinfo export "$msi" LaunchCondition | tr -d '\r' |
  grep -qx 'NOT WIX_DOWNGRADE_DETECTED.Eine neuere Version von "Tulvex 2.0 - Upgrade-Wizard" ist bereits installiert.' ||
  fail "the package does not refuse a downgrade with its message"
echo "  an earlier package is refused over a later one: \"Eine neuere Version ... ist bereits installiert.\""
msiexec /x "$(winepath_of "$later_msi")" || fail "msiexec /x ended with $?"
check_removed

# Per machine, as an administrator asks for it.
msiexec /i "$(winepath_of "$msi")" ALLUSERS=1 || fail "msiexec /i ALLUSERS=1 ended with $?"
[ "$(context_of_install)" = machine ] || fail "ALLUSERS=1 did not install per machine"
check_installed machine "$version" "$product_code"
msiexec /x "$(winepath_of "$msi")" || fail "msiexec /x ended with $?"
check_removed

# Per user. Wine 8 ignores MSIINSTALLPERUSER, so the package's default went
# per machine above; with ALLUSERS="" it installs per user (registry under
# HKEY_CURRENT_USER, the user's Start menu; the files still in Program Files,
# where Windows takes %LOCALAPPDATA%\Programs), and it wants ALLUSERS="" on
# the removal too to find the user's keys.
msiexec /i "$(winepath_of "$msi")" ALLUSERS= || fail "msiexec /i ALLUSERS=\"\" ended with $?"
[ "$(context_of_install)" = user ] || fail "ALLUSERS=\"\" did not install per user"
check_installed user "$version" "$product_code"
msiexec /x "$(winepath_of "$msi")" ALLUSERS= || fail "msiexec /x ended with $?"
check_removed
