# Sourced by the Windows test scripts: the Wine prefix of a build folder and a
# display for Wine's windows. Xvfb has no window manager, so Wine is told to
# manage its windows itself (it draws their frames and captions and moves the
# keyboard focus); the in-process tests run inside Wine's own desktop window,
# where that costs no round trips to the X server.
# Needs: $win_build (the Windows build folder).

export WINEDEBUG=-all
export WINEPREFIX="$win_build/wineprefix"
# No Mono or Gecko installers: nothing here needs .NET or a browser engine.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The boxes' buttons in German, as on a German Windows.
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

xvfb_pid=
start_display() {
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    local waited=0
    while [ ! -e "/tmp/.X11-unix/X$n" ]; do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      waited=$((waited + 1))
      [ $waited -gt 100 ] && break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
  done
  echo "no display for Wine: Xvfb did not start" >&2
  return 1
}

stop_display() {
  "$wineserver" -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

# Wine's settings for the prefix: "desktop" runs every window inside one
# desktop window of Wine's own, "windows" makes each top-level window an X
# window of its own with the caption as its name.
wine_settings() {
  local reg
  reg=$(mktemp --suffix=.reg)
  {
    printf 'REGEDIT4\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="1024x768"\r\n\r\n'
    if [ "$1" = desktop ]; then
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n\r\n'
    else
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"=-\r\n\r\n'
    fi
  } >"$reg"
  "$wine" regedit /S "$(winepath_of "$reg")" >/dev/null 2>&1
  "$wineserver" -w
  rm -f "$reg"
}

# A Linux path as Wine's programs see it (drive Z: is the Linux root).
winepath_of() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

create_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix (first start takes a few seconds)"
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$wineserver" -w || true
  fi
}

# Driving Wine's windows from outside, as a person would. Xvfb has no window
# manager: the focus is given explicitly, and every wait polls with a time-out.
fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# wait_for SECONDS COMMAND...: polls the command until it succeeds.
wait_for() {
  local limit=$(($(date +%s) + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -ge "$limit" ] && return 1
    sleep 0.1
  done
}

window_named() { xdotool search --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_named "$1")" ]; }
no_window() { [ -z "$(window_named "$1")" ]; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Gives the keyboard focus to the window of that caption and waits until it has it.
focus() {
  local w
  w=$(window_named "$1")
  [ -n "$w" ] || fail "no window \"$1\""
  xdotool windowactivate "$w" >/dev/null 2>&1 || xdotool windowfocus "$w" >/dev/null 2>&1 || true
  wait_for 10 has_focus "$w" || { xdotool windowfocus "$w" >/dev/null 2>&1; wait_for 10 has_focus "$w"; } ||
    fail "the focus did not reach \"$1\""
}

