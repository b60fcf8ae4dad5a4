#!/usr/bin/env bash
# Packs what a Debian user installs: both programs, the wizard's desktop entry
# and icon, and the manual pages, as BUILD_DIR/tulvex_VERSION_ARCH.deb.
# scripts/check-debian-package.sh installs it in a temporary root and tests it.
# Usage: dist-debian.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(tulvex_upgrade_wizard VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb=$build/tulvex_${version}_${arch}.deb
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
# The changelog is history and names each version itself: its latest entry
# must be the one packed.
head -n 1 "$here/dist/debian/changelog" | grep -q "^tulvex ($version) " ||
  { echo "dist/debian/changelog does not start with an entry for $version (CMakeLists.txt)" >&2; exit 1; }
for exe in tulvex-wizard tulvex-upgrade; do
  [ -x "$build/bin/$exe" ] || { echo "$exe not built in $build/bin" >&2; exit 1; }
done
# The package's times are the commit's date (dpkg-deb takes them from here).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  [ "$(git -C "$here" rev-parse --show-toplevel 2>/dev/null)" = "$here" ] ||
    { echo "dist-debian: no git history here and SOURCE_DATE_EPOCH is not set" >&2; exit 1; }
  SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
umask 0022
install -d "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/applications" \
  "$root/usr/share/man/man1" "$root/usr/share/man/de/man1" "$root/usr/share/doc/tulvex"
# Stripped as Debian's own packages are: no symbols, no compiler notes.
for exe in tulvex-wizard tulvex-upgrade; do
  install -m 0755 "$build/bin/$exe" "$root/usr/bin/$exe"
  strip --remove-section=.comment --remove-section=.note "$root/usr/bin/$exe"
done
install -m 0644 "$here/dist/debian/tulvex-wizard.desktop" "$root/usr/share/applications/"
# The file types the desktop entry names, for "Öffnen mit" (dpkg's triggers
# update the system's MIME and desktop databases).
install -D -m 0644 "$here/dist/debian/tulvex.xml" "$root/usr/share/mime/packages/tulvex.xml"
# The wizard's own window icons, in the sizes the Qt face carries.
for size in 16 32; do
  install -d "$root/usr/share/icons/hicolor/${size}x${size}/apps"
  install -m 0644 "$here/src/qt/resources/tulvex_icon$size.xpm" \
    "$root/usr/share/icons/hicolor/${size}x${size}/apps/tulvex-wizard.xpm"
done
# The programs speak German only, so their German pages are also the pages
# that man shows in any other language (man1), not only under a German locale.
for page in tulvex-upgrade tulvex-wizard; do
  for dir in man1 de/man1; do
    gzip -9n <"$here/dist/debian/$page.1" >"$root/usr/share/man/$dir/$page.1.gz"
  done
done
install -m 0644 "$here/dist/debian/copyright" "$root/usr/share/doc/tulvex/copyright"
gzip -9n <"$here/dist/debian/changelog" >"$root/usr/share/doc/tulvex/changelog.gz"
chmod 0644 "$root"/usr/share/man/man1/* "$root"/usr/share/man/de/man1/* "$root/usr/share/doc/tulvex/changelog.gz"

# The libraries the programs link, as the versions Debian names them.
mkdir -p "$work/src/debian"
printf 'Source: tulvex\n\nPackage: tulvex\nArchitecture: any\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O -e"$root/usr/bin/tulvex-wizard" -e"$root/usr/bin/tulvex-upgrade" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps named no libraries" >&2; exit 1; }
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  "$here/dist/debian/control.in" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb: $(stat -c %s "$deb") bytes"
