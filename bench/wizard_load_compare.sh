#!/usr/bin/env bash
# The wizards' counts of a 1,000-member project before and after a change,
# measured in one run on one machine: builds the count benchmarks of both
# faces from a commit (by default where the working tree's branch left main)
# and from the working tree, each in build folders of their own, and runs
# them one after the other: the Qt face offscreen, the Windows face under
# Wine. Both are built from the working tree's benchmark sources, so that
# they print the same figures; look at "first answer" (first_answer_ms): the
# time from the start of a load to the first event the window handled.
#
# Usage: bash bench/wizard_load_compare.sh [COMMIT]
# Folders: build-bench and build-windows for the working tree (as make bench
# and make build-windows use them), build-before/tree for the commit's files
# with their own build-bench and build-windows below. BENCH_REPETITIONS sets
# the repetitions (default 5). Not run by bench/run.sh (its name does not end
# in "_bench.sh"): it builds far more than one benchmark.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
commit=${1:-$(git merge-base HEAD main)}
repetitions=${BENCH_REPETITIONS:-5}
jobs=${JOBS:-2}
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
command -v ccache >/dev/null || launcher=()

# The commit's files, with the working tree's benchmark sources.
before=build-before/tree
sha=$(git rev-parse --verify "$commit^{commit}")
if [[ $(cat build-before/commit 2>/dev/null) != "$sha" ]]; then
    rm -rf build-before
    mkdir -p "$before"
    git archive "$sha" | tar -x -C "$before"
    echo "$sha" >build-before/commit
fi
cp bench/wizard_counts_bench.cpp bench/wizard_counts_win32_bench.cpp bench/counts_project.h "$before/bench/"

build_qt() {
    cmake -S "$1" -B "$1/build-bench" -DCMAKE_BUILD_TYPE=Release -DTULVEX_BENCH=ON -DBUILD_TESTING=OFF \
        "${launcher[@]}" >/dev/null
    cmake --build "$1/build-bench" -j"$jobs" --target wizard_counts_bench >/dev/null
}
configure_windows() {
    cmake -S "$1" -B "$1/build-windows" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DTULVEX_WITH_GUI=OFF -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 \
        "${launcher[@]}" >/dev/null
}

echo "== building: $commit (${sha:0:10}) and the working tree"
build_qt "$before"
build_qt .
configure_windows "$before"
configure_windows .

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for side in before after; do
    tree=.
    [[ $side == before ]] && tree=$before
    echo "== Qt face, $side"
    "$tree/build-bench/bench/wizard_counts_bench" --benchmark_filter='Load' \
        --benchmark_repetitions="$repetitions" --benchmark_display_aggregates_only=true 2>/dev/null |
        grep -E '_median|^Benchmark|^-'
done
for side in before after; do
    tree=.
    [[ $side == before ]] && tree=$before
    echo "== Windows face under Wine, $side"
    BENCH_REPETITIONS=$repetitions bash bench/wizard_counts_win32_bench.sh "$tree/build-windows"
done
