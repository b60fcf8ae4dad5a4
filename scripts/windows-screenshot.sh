#!/usr/bin/env bash
# Takes the README's picture of the Windows wizard: the real tulvex-wizard.exe
# under Wine on Xvfb, with a project loaded and some members ticked. Wine draws
# the frame and the caption itself (there is no window manager), and shows a
# substitute for Verdana, which Debian's main archive lacks.
#   bash scripts/windows-screenshot.sh build-windows "/tmp/mapeditor/Map Editor.vbp" docs/wizard-windows.png
# Needs ImageMagick's `import` (Debian: imagemagick) besides what make
# build-windows installs.
set -euo pipefail
win_build=$(cd "$1" && pwd)
project=$(realpath "$2")
picture=$3
# shellcheck source=wine-session.sh
source "$(dirname "$0")/wine-session.sh"
command -v import >/dev/null || fail "ImageMagick's import is missing (apt-get install imagemagick)"

trap stop_display EXIT
start_display
create_prefix
wine_settings windows
"$wine" "$win_build/bin/tulvex-wizard.exe" &
wait_for 60 has_window "Tulvex 2.0 - Upgrade-Wizard" || fail "the main window did not appear"
focus "Tulvex 2.0 - Upgrade-Wizard"
xdotool key Tab space
wait_for 30 has_window "Projektdatei auswählen" || fail "the open dialog did not appear"
focus "Projektdatei auswählen"
xdotool type --delay 20 "$(winepath_of "$project")"
xdotool key Return
wait_for 30 no_window "Projektdatei auswählen" || fail "the open dialog did not close"
focus "Tulvex 2.0 - Upgrade-Wizard"
# The list, then tick the first, third and fourth entry.
xdotool key Tab Tab space Down Down space Down space
# A picture, not a test: a moment for the list to repaint is enough.
sleep 1
import -window "$(window_named "Tulvex 2.0 - Upgrade-Wizard")" "$picture"
echo "$picture"
