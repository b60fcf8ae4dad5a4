#!/usr/bin/env bash
# Runs every benchmark of a build: each executable <build-dir>/bench/*_bench
# (Google Benchmark programs, given repetitions so that the median can be
# read) and each script bench/*_bench.sh (called with the build directory).
# Usage: bash bench/run.sh <build-dir> [Google Benchmark options...]
# BENCH_REPETITIONS sets the number of repetitions (default 10).
set -euo pipefail

build=${1:?usage: bash bench/run.sh <build-dir> [benchmark options]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repetitions=${BENCH_REPETITIONS:-10}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//')"

ran=0
status=0
for program in "$build"/bench/*_bench; do
    [[ -f $program && -x $program ]] || continue
    echo "== $(basename "$program")"
    "$program" --benchmark_repetitions="$repetitions" --benchmark_display_aggregates_only=true "$@" || status=1
    ran=$((ran + 1))
done
for script in "$here"/*_bench.sh; do
    [[ -f $script ]] || continue
    echo "== $(basename "$script")"
    bash "$script" "$build" || status=1
    ran=$((ran + 1))
done

if [[ $ran -eq 0 ]]; then
    echo "no benchmarks found in $build/bench (configure with -DTULVEX_BENCH=ON)" >&2
    exit 1
fi
exit $status
