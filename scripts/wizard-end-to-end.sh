#!/usr/bin/env bash
# Drives the built tulvex-wizard.exe under Wine from outside, as a person
# would: the window appears with its caption, a project is chosen in the open
# dialog (its name typed after a click into the file name box), "Alle
# Dateien", Alt+S, the final report is confirmed, Alt+B ends the program, and
# every file is compared with the console tool's Linux run of the same
# project. Xvfb has no window manager: the focus is set explicitly, and
# every wait polls with a time-out.
# Usage: wizard-end-to-end.sh WINDOWS_BUILD_DIR PROJECT_FOLDER PROJECT_FILE EXPECTED_FOLDER
# (a running display is the caller's).
set -euo pipefail
win_build=$(cd "$1" && pwd)
# shellcheck source=wine-session.sh
source "$(dirname "$0")/wine-session.sh"
folder=$2
project=$3
expected=$4

# Wine's own remarks go to a log, shown when something fails.
log=$(mktemp)
(cd "$folder" && exec "$wine" "$win_build/bin/tulvex-wizard.exe") 2>"$log" &
wizard=$!
trap 'kill $wizard 2>/dev/null || true; [ -s "$log" ] && sed "s/^/  wine: /" "$log" >&2; rm -f "$log"' EXIT

wait_for 60 has_window "Tulvex 2.0 - Upgrade-Wizard" || fail "the main window did not appear"
echo "  the window appears with its caption"
focus "Tulvex 2.0 - Upgrade-Wizard"

# The focus starts in the project's text box; the open button comes next.
xdotool key Tab space
wait_for 30 has_window "Projektdatei auswählen" || fail "the open dialog did not appear"
focus "Projektdatei auswählen"
# A click into the file name box, towards its right end, as a person clicks
# before typing: the box opens empty, so the caret goes to its start and the
# name typed is all it holds. The dialog opens in the wizard's current folder,
# the project's. The box sits at the same share of the dialog's width and
# height however large Wine draws it.
eval "$(xdotool getwindowgeometry --shell "$(window_named "Projektdatei auswählen")")"
xdotool mousemove --window "$WINDOW" $((WIDTH * 62 / 100)) $((HEIGHT * 80 / 100)) click 1
xdotool type --delay 20 "$project"
xdotool key Return
wait_for 30 no_window "Projektdatei auswählen" || fail "the open dialog did not close"
echo "  the project is chosen in the open dialog, its name typed after a click into the file name box"

focus "Tulvex 2.0 - Upgrade-Wizard"
# From the text box: the open button, the list, "Alle Dateien".
xdotool key Tab Tab Tab space
xdotool key alt+s
wait_for 300 has_window "Konvertierung erfolgreich" || fail "no final report"
focus "Konvertierung erfolgreich"
xdotool key Return
wait_for 30 no_window "Konvertierung erfolgreich" || fail "the final report did not close"
echo "  \"Alle Dateien\", Alt+S and the final report"

focus "Tulvex 2.0 - Upgrade-Wizard"
xdotool key alt+b
wait_for 30 bash -c "! kill -0 $wizard" || fail "Alt+B did not end the program"
wait "$wizard" || true
trap 'rm -f "$log"' EXIT

if diff -r "$expected" "$folder" >/dev/null; then
  echo "  every file is the console tool's Linux result, byte for byte"
else
  diff -rq "$expected" "$folder" >&2 || true
  fail "the files differ from the Linux run"
fi
