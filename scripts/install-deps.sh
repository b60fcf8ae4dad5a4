#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the wizard need,
# but only when one of them is missing, so repeated `make` calls stay fast.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core libxcb1-dev
  time
  nlohmann-json3-dev
  libxml2-utils
)
# The Windows build: the cross compiler, Wine to run the result, GoogleTest's
# sources to build it for Windows, xdotool to drive the wizard from outside,
# the German locale, in which Wine's message boxes say "Ja" and "Nein", zip
# for packing the download, wixl (with msibuild, msiinfo and msiextract from
# msitools) for building the MSI installer and looking into it, and faketime,
# under which wixl dates the installer with the commit's date, not the clock.
windows=false
if [ "${1:-}" = "--windows" ]; then
  windows=true
  packages+=(g++-mingw-w64-x86-64-posix wine64 googletest xdotool locales zip wixl msitools faketime)
fi
# The Debian package: dpkg-shlibdeps for its dependencies, lintian to judge
# it, man to render its manual page in the package's test, and the
# freedesktop tools that check its desktop entry and file types.
if [ "${1:-}" = "--debian" ]; then
  packages+=(dpkg-dev lintian man-db groff-base desktop-file-utils shared-mime-info)
fi
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

german_locale() {
  $windows || return 0
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  echo "Generating the locale de_DE.UTF-8"
  "${sudo[@]}" sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  german_locale
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
german_locale
