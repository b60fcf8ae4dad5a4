#!/usr/bin/env bash
# The Windows wizard's counts under Wine (wizard_counts_win32_bench): reading
# a project of 1,000 members of about 100 KB into the real main window (with
# the time to the first handled event, and the steps before it timed alone),
# the recount after a run of one ticked member, the recount of every member,
# and reading a copy converted with backups, each with the longest time the
# window handled no events; medians of BENCH_REPETITIONS (default 5). The project is made in /dev/shm where there
# is one. Runs on an Xvfb display of its own, inside Wine's desktop window,
# as the Windows tests do.
#
# Usage: bash bench/wizard_counts_win32_bench.sh <windows-build-dir>
# bench/run.sh calls every bench script with its (Linux) build folder: that
# one is no Windows build, and the script says so and does nothing.
set -euo pipefail

win_build=$(cd "${1:?usage: wizard_counts_win32_bench.sh <windows-build-dir>}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repetitions=${BENCH_REPETITIONS:-5}

if ! grep -q '^CMAKE_TOOLCHAIN_FILE:.*mingw' "$win_build/CMakeCache.txt" 2>/dev/null; then
    echo "$win_build is no Windows build (make build-windows makes one): skipped"
    exit 0
fi
cmake --build "$win_build" -j"${JOBS:-2}" --target wizard_counts_win32_bench >/dev/null

# shellcheck source=../scripts/wine-session.sh
source "$here/scripts/wine-session.sh"
ram=/dev/shm
[[ -d $ram && -w $ram ]] || ram=${TMPDIR:-/tmp}
trap stop_display EXIT

start_display
create_prefix
wine_settings desktop
"$wine" "$win_build/bench/wizard_counts_win32_bench.exe" "$repetitions" "$(winepath_of "$ram")" | tr -d '\r'
