#!/usr/bin/env bash
# Tests the Debian package as a user gets it: unpacked into a temporary root,
# its console tool runs and tells its version, its manual page renders and
# names every option the tool's --help names, man finds both pages by name in
# a German and in other locales, the wizard's desktop entry finds the program
# and the icon and is offered for .vbp and .vbg files, and lintian reports no
# error and no missing English page.
# Usage: check-debian-package.sh DEB
set -euo pipefail
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -f "$deb" ] || { echo "$1: no such package" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

dpkg -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
tool=$root/usr/bin/tulvex-upgrade
shown=$("$tool" --version) || fail "tulvex-upgrade --version ended with $?"
[ "$shown" = "tulvex-upgrade $version" ] || fail "tulvex-upgrade --version said '$shown', not 'tulvex-upgrade $version'"
[ -x "$root/usr/bin/tulvex-wizard" ] || fail "no usr/bin/tulvex-wizard"

# The page renders without a groff warning, in German, with every section.
page=$root/usr/share/man/de/man1/tulvex-upgrade.1.gz
[ -f "$page" ] || fail "no manual page tulvex-upgrade(1) in usr/share/man/de/man1"
rendered=$root/rendered.txt
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$rendered") || fail "man -l ended with $?"
[ -z "$warnings" ] || fail "man -l warned: $warnings"
for heading in BEZEICHNUNG ÜBERSICHT BESCHREIBUNG OPTIONEN RÜCKGABEWERT BEISPIELE "SIEHE AUCH"; do
  grep -q "^$heading\$" "$rendered" || fail "the manual page has no section $heading"
done
# It follows the --help text: every option there is described on the page,
# and every exit status the help lists is on it too.
help=$("$tool" --help)
for option in $(grep -o '^  --[a-z-]*' <<<"$help"); do
  grep -q "^       $option\b" "$rendered" || fail "the manual page does not describe $option"
done
for status in $(sed -n '/^Rückgabewerte:/,/^Bei/s/^  \([0-9]\)  .*/\1/p' <<<"$help"); do
  grep -q "^       $status\b" "$rendered" || fail "the manual page does not list exit status $status"
done

# The programs speak German only, so their German page is also the default
# page: man finds it by name whatever the locale (the check clears LC_ALL and
# LANGUAGE, which would take precedence over LANG).
for name in tulvex-upgrade tulvex-wizard; do
  default=$root/usr/share/man/man1/$name.1.gz
  cmp -s "$default" "$root/usr/share/man/de/man1/$name.1.gz" ||
    fail "usr/share/man/man1/$name.1.gz is missing or not the German page"
  for lang in C en_US.UTF-8 de_DE.UTF-8; do
    # (A locale the machine lacks makes man say so on standard error and
    # look as under LANG=C.)
    found=$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=$lang MANPATH="$root/usr/share/man" man -w "$name" \
      2>"$root/man-errors.txt") || { fail "LANG=$lang man -w $name found nothing: $(cat "$root/man-errors.txt")"; continue; }
    case $lang in
    de_*) [[ $found == "$root"/usr/share/man/* ]] || fail "LANG=$lang man -w $name found '$found', not a page of the package" ;;
    *) [ "$found" = "$default" ] || fail "LANG=$lang man -w $name found '$found', not $default" ;;
    esac
    shown=$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=$lang MANPATH="$root/usr/share/man" MANWIDTH=80 \
      man "$name" 2>/dev/null) || fail "LANG=$lang man $name ended with $?"
    grep -q "^ *$name - " <<<"$shown" || fail "LANG=$lang man $name does not show the page's name line"
  done
done

# The desktop entry starts a program the package holds, with its icon.
entry=$root/usr/share/applications/tulvex-wizard.desktop
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$root/usr/bin/$exec_name" ] || fail "the desktop entry starts '$exec_name', which the package does not hold"
compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon_name.*" >/dev/null || fail "no icon '$icon_name' in the package"

# "Öffnen mit" offers the wizard for projects and groups: the entry is valid,
# hands the chosen file over (%f), and every type it names is declared in the
# package's MIME file with its extension, as the databases built from the
# package (what dpkg's triggers build on the system) show.
validation=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $validation"
grep -q '^Exec=tulvex-wizard %f$' "$entry" || fail "the desktop entry's Exec does not take the file (%f)"
mime_file=$root/usr/share/mime/packages/tulvex.xml
[ -f "$mime_file" ] || fail "no usr/share/mime/packages/tulvex.xml"
xmllint --noout "$mime_file" || fail "tulvex.xml is no well-formed XML"
# (Both tools remark on a folder outside the desktop's search path: said
# only when they fail.)
said=$(update-mime-database "$root/usr/share/mime" 2>&1) || fail "update-mime-database refused the package's types: $said"
said=$(update-desktop-database "$root/usr/share/applications" 2>&1) || fail "update-desktop-database refused the entry: $said"
for pair in text/x-vb6-project:vbp text/x-vb6-project-group:vbg; do
  type=${pair%%:*} extension=${pair#*:}
  grep -q "^[0-9]*:$type:\*\.$extension\$" "$root/usr/share/mime/globs2" ||
    fail "the MIME database from the package gives *.$extension no type $type"
  grep -q "^$type=\(.*;\)\?tulvex-wizard\.desktop;" "$root/usr/share/applications/mimeinfo.cache" ||
    fail "the desktop database does not offer the wizard for $type"
done

# Errors fail the test; warnings and notes are shown.
lint=$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1) || true
[ -z "$lint" ] || echo "$lint"
if grep -q '^E:' <<<"$lint"; then fail "lintian reports errors"; fi
if grep -q 'no-english-manual-page' <<<"$lint"; then fail "lintian misses an English (default) manual page"; fi

if [ $failures -ne 0 ]; then exit 1; fi
echo "$(basename "$deb"): installs, runs, its manual pages render and man finds them in every locale, lintian reports no error."
