#!/usr/bin/env bash
# Starts the wizard. Without a display it says so in one line and names the
# console tool, which needs none.
set -euo pipefail

wizard="${1:-build/bin/tulvex-wizard}"
[ $# -gt 0 ] && shift

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display available (neither DISPLAY nor WAYLAND_DISPLAY is set), so the wizard cannot open its window; the console tool tulvex-upgrade works without one." >&2
  exit 1
fi
exec "$wizard" "$@"
