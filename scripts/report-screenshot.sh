#!/usr/bin/env bash
# Takes the README's picture of a --report page: a dry run over a copy of the
# real projects beside the checkout, into whose members old names are put
# first (the projects themselves never used the component), shown by headless
# Chromium (Debian: chromium).
#   bash scripts/report-screenshot.sh build ../shared/corpus docs/report.png
# The corpus itself is never changed: everything happens in a temporary copy.
set -euo pipefail
tool=$(realpath "$1/bin/tulvex-upgrade")
corpus=$(realpath "$2")
picture=$(realpath -m "$3")
command -v chromium >/dev/null || { echo "chromium is missing (apt-get install chromium)" >&2; exit 1; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 1; }

work=$(mktemp -d)
profile=$(mktemp -d)
trap 'rm -rf "$work" "$profile"' EXIT
cp -r "$corpus/." "$work/"
chmod -R u+w "$work"

# Up to three old names after each member's "Attribute VB_Name" line, in the
# member's own line ends; the old reference into each project file.
names=(Tulvex.PopUp Tulvex.Init Tulvex.Version Tulvex.TulvexMenuStyle)
n=0
while IFS= read -r -d '' member; do
  n=$((n + 1))
  awk -v count=$((n % 4)) -v first="${names[n % 4]}" -v second="${names[(n + 1) % 4]}" '
    { print }
    !done && /^Attribute VB_Name/ {
      done = 1; cr = /\r$/ ? "\r" : ""
      for (i = 0; i < count; i++) print "    " (i % 2 ? second : first) " Me" cr
    }' "$member" >"$member.new"
  mv "$member.new" "$member"
done < <(find "$work" -type f \( -iname '*.frm' -o -iname '*.bas' -o -iname '*.cls' -o -iname '*.ctl' \) -print0 | sort -z)
reference='Reference=*\G{6A0C4B11-0D2F-4B7E-9A51-3E8C2D7F1A40}#1.0#0#C:\Programme\Tulvex\tulvex.dll#Tulvex 1.0'
while IFS= read -r -d '' project; do
  printf '%s\r\n' "$reference" >>"$project"
done < <(find "$work" -type f -iname '*.vbp' -print0)

cd "$work"
mapfile -t projects < <(find . -iname '*.vbp' -printf '%P\n' | sort)
status=0
"$tool" --dry-run --all --quiet --report bericht.html "${projects[@]}" >/dev/null 2>&1 || status=$?
[ -f bericht.html ] || { echo "the tool wrote no report (exit status $status)" >&2; exit 1; }

chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars \
  --screenshot="$picture" --window-size=1000,1400 "file://$work/bericht.html" >/dev/null 2>&1
# Fewer colours keep the picture small; the text stays sharp (Debian: pngquant).
if command -v pngquant >/dev/null; then pngquant --force --strip --quality 70-95 --output "$picture" 64 "$picture"; fi
echo "$picture"
