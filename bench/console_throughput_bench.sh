#!/usr/bin/env bash
# Throughput of the console tool against what a user would reach for instead.
#
# Two generated projects (CR LF, Windows-1252 text, a designer part before
# "Attribute VB_Name", one line in 20 holding an old name in mixed case):
#   many: 1,000 members of about 100 KB each (100 MB)
#   one:  one member of 100 MB
# On copies of the same trees in a RAM-backed folder, side by side in one
# run: tulvex-upgrade --all --no-backup, GNU sed -i with the four
# case-insensitive substitutions, and cp -r as the floor. Medians of the
# wall-clock and CPU times over BENCH_RUNS runs (default 9), the ratios, and
# the tool's peak memory. Then the same console run on the ordinary disk
# (below the build directory), once as it is and once with fsync turned into
# a no-op by a preloaded library, which gives the share of flushing. A restore
# of the many-member project (and its dry run) against the run (and the dry
# run) before it: time and peak memory. And, when
# it is built, the same run through the wizard's windows on the offscreen
# platform (bench/wizard_run_timer).
#
# Usage: bash bench/console_throughput_bench.sh <build-dir>
set -euo pipefail

build=$(cd "${1:?usage: console_throughput_bench.sh <build-dir>}" && pwd)
tool="$build/bin/tulvex-upgrade"
runs=${BENCH_RUNS:-9}
[[ -x $tool ]] || { echo "tulvex-upgrade not built: $tool" >&2; exit 1; }

ram=/dev/shm
if [[ ! -d $ram || ! -w $ram ]]; then
    ram=${TMPDIR:-/tmp}
    echo "warning: no writable /dev/shm; measuring in $ram, which may be a disk" >&2
fi
work=$(mktemp -d "$ram/tulvex-bench.XXXXXX")
disk=$(mktemp -d "$build/tulvex-bench-disk.XXXXXX")
trap 'rm -rf "$work" "$disk"' EXIT

gnu_time=""
if /usr/bin/time -f %M true >/dev/null 2>&1; then gnu_time=/usr/bin/time; fi

# --- the projects -------------------------------------------------------
source "$(dirname "$0")/generate_projects.sh"
generate() { GenerateProject "$@"; }

echo "generating the projects in $work"
generate "$work/many" 1000 102400
generate "$work/one" 1 104857600

# --- timing ---------------------------------------------------------------
# Runs a command and prints "wall cpu peak_kb" (seconds, seconds, KB).
measure() {
    local stats=$work/stats start end
    start=$(date +%s%N)
    if [[ -n $gnu_time ]]; then
        "$gnu_time" -o "$stats" -f "%U %S %M" "$@" >/dev/null
    else
        "$@" >/dev/null
        echo "0 0 0" >"$stats"
    fi
    end=$(date +%s%N)
    read -r user sys peak <"$stats"
    awk -v w="$(( end - start ))" -v u="$user" -v s="$sys" -v m="$peak" \
        'BEGIN { printf "%.4f %.2f %d\n", w / 1e9, u + s, m }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

sed_convert=(sed -i -e 's/tulvex\.popup/Tulvex2.PopUp/Ig' -e 's/tulvex\.init/Tulvex2.Init/Ig'
             -e 's/tulvex\.version/Tulvex2.Version/Ig' -e 's/tulvex\.tulvexmenustyle/Tulvex2.TulvexMenuStyle/Ig')

declare -A result
for tree in many one; do
    : >"$work/tool.txt"; : >"$work/sed.txt"; : >"$work/cp.txt"
    for ((run = 1; run <= runs; run++)); do
        rm -rf "$work/cp" "$work/tool" "$work/sed"
        measure cp -r "$work/$tree" "$work/cp" >>"$work/cp.txt"
        cp -r "$work/$tree" "$work/tool"
        cp -r "$work/$tree" "$work/sed"
        measure "$tool" --all --no-backup --quiet "$work/tool/Project.vbp" >>"$work/tool.txt"
        measure "${sed_convert[@]}" "$work/sed"/*.frm >>"$work/sed.txt"
    done
    for what in tool sed cp; do
        result[$tree.$what.wall]=$(cut -d' ' -f1 "$work/$what.txt" | median)
        result[$tree.$what.cpu]=$(cut -d' ' -f2 "$work/$what.txt" | median)
    done
    result[$tree.tool.peak]=$(cut -d' ' -f3 "$work/tool.txt" | sort -n | tail -1)
done
rm -rf "$work/cp" "$work/tool" "$work/sed"

# --- a restore of the many-member project, against the run before it -----
# The run with backups (what a restore needs), then --dry-run --restore and
# --restore, each against its own run: a restore reads, checks and writes one
# file at a time, so its peak memory should stay near the run's; the dry runs
# hold the changed files in their view either way.
: >"$work/run-backup.txt"; : >"$work/restore.txt"; : >"$work/dry-run.txt"; : >"$work/dry-restore.txt"
for ((run = 1; run <= runs; run++)); do
    rm -rf "$work/restore"
    cp -r "$work/many" "$work/restore"
    measure "$tool" --dry-run --all --quiet "$work/restore/Project.vbp" >>"$work/dry-run.txt"
    measure "$tool" --all --quiet "$work/restore/Project.vbp" >>"$work/run-backup.txt"
    measure "$tool" --dry-run --restore --quiet "$work/restore/Project.vbp" >>"$work/dry-restore.txt"
    measure "$tool" --restore --quiet "$work/restore/Project.vbp" >>"$work/restore.txt"
done
for what in run-backup restore dry-run dry-restore; do
    result[restore.$what.wall]=$(cut -d' ' -f1 "$work/$what.txt" | median)
    result[restore.$what.peak]=$(cut -d' ' -f3 "$work/$what.txt" | sort -n | tail -1)
done
rm -rf "$work/restore"

# --- the same run through the wizard's windows (offscreen) ----------------
wizard="$build/bench/wizard_run_timer"
if [[ -x $wizard ]]; then
    for tree in many one; do
        : >"$work/wizard.txt"
        for ((run = 1; run <= runs; run++)); do
            rm -rf "$work/wizard"
            cp -r "$work/$tree" "$work/wizard"
            QT_QPA_PLATFORM=offscreen "$wizard" "$work/wizard/Project.vbp" >>"$work/wizard.txt"
        done
        result[$tree.wizard.wall]=$(median <"$work/wizard.txt")
    done
    rm -rf "$work/wizard"
fi

# --- the same console run on the disk, with and without its flushes -------
nosync=$work/nosync.so
if command -v eatmydata >/dev/null; then
    without_flush=(eatmydata)
else
    # What eatmydata does, for this measurement only: fsync returns at once.
    printf 'int fsync(int f){(void)f;return 0;}\nint fdatasync(int f){(void)f;return 0;}\n' >"$work/nosync.c"
    cc -shared -fPIC -O2 -o "$nosync" "$work/nosync.c"
    without_flush=(env "LD_PRELOAD=$nosync")
fi
for tree in many one; do
    : >"$work/disk.txt"; : >"$work/noflush.txt"
    for ((run = 1; run <= runs; run++)); do
        rm -rf "$disk/a" "$disk/b"
        cp -r "$work/$tree" "$disk/a"
        cp -r "$work/$tree" "$disk/b"
        sync
        measure "$tool" --all --no-backup --quiet "$disk/a/Project.vbp" >>"$work/disk.txt"
        measure "${without_flush[@]}" "$tool" --all --no-backup --quiet "$disk/b/Project.vbp" >>"$work/noflush.txt"
        sync
    done
    result[$tree.disk.wall]=$(cut -d' ' -f1 "$work/disk.txt" | median)
    result[$tree.noflush.wall]=$(cut -d' ' -f1 "$work/noflush.txt" | median)
done

# --- the table ------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.1f" : "-"), a / b }'; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf (a > 0 ? "%.0f %%" : "-"), 100 * (a - b) / a }'; }
name() { [[ $1 == many ]] && echo "1,000 members x 100 KB" || echo "1 member x 100 MB"; }

echo
echo "Medians of $runs runs, wall-clock seconds (CPU seconds in brackets), in $ram:"
echo
echo "| project | tulvex-upgrade | sed -i | cp -r | sed / tool | tool / cp | peak memory of the tool |"
echo "|---|---|---|---|---|---|---|"
for tree in many one; do
    peak=${result[$tree.tool.peak]}
    [[ $peak -gt 0 ]] && peak="$(awk -v k="$peak" 'BEGIN { printf "%.1f MB", k / 1024 }')" || peak="n/a (no /usr/bin/time)"
    echo "| $(name $tree) | ${result[$tree.tool.wall]} (${result[$tree.tool.cpu]}) | ${result[$tree.sed.wall]} (${result[$tree.sed.cpu]}) | ${result[$tree.cp.wall]} (${result[$tree.cp.cpu]}) | $(ratio "${result[$tree.sed.wall]}" "${result[$tree.tool.wall]}") | $(ratio "${result[$tree.tool.wall]}" "${result[$tree.cp.wall]}") | $peak |"
done
echo
if [[ -x $wizard ]]; then
    echo "The same run through the wizard's windows (Form1 and frmProgress, offscreen; the run alone), wall-clock seconds:"
    echo
    echo "| project | wizard | console tool | wizard / tool |"
    echo "|---|---|---|---|"
    for tree in many one; do
        echo "| $(name $tree) | ${result[$tree.wizard.wall]} | ${result[$tree.tool.wall]} | $(ratio "${result[$tree.wizard.wall]}" "${result[$tree.tool.wall]}") |"
    done
else
    echo "The wizard's run was not timed: $wizard is not built (needs the GUI and bench/wizard_run.cmake)."
fi
echo
mb() { awk -v k="$1" 'BEGIN { printf (k > 0 ? "%.1f MB" : "n/a"), k / 1024 }'; }
echo "A restore of the 1,000 members against the run before it (medians, wall-clock seconds; peak memory):"
echo
echo "| what | run | restore | restore / run | peak of the run | peak of the restore | peak restore / run |"
echo "|---|---|---|---|---|---|---|"
echo "| real | ${result[restore.run-backup.wall]} | ${result[restore.restore.wall]} | $(ratio "${result[restore.restore.wall]}" "${result[restore.run-backup.wall]}") | $(mb "${result[restore.run-backup.peak]}") | $(mb "${result[restore.restore.peak]}") | $(ratio "${result[restore.restore.peak]}" "${result[restore.run-backup.peak]}") |"
echo "| --dry-run | ${result[restore.dry-run.wall]} | ${result[restore.dry-restore.wall]} | $(ratio "${result[restore.dry-restore.wall]}" "${result[restore.dry-run.wall]}") | $(mb "${result[restore.dry-run.peak]}") | $(mb "${result[restore.dry-restore.peak]}") | $(ratio "${result[restore.dry-restore.peak]}" "${result[restore.dry-run.peak]}") |"
echo
echo "The console run on the disk ($disk), wall-clock seconds:"
echo
echo "| project | as it is | without flushing | share of flushing |"
echo "|---|---|---|---|"
for tree in many one; do
    echo "| $(name $tree) | ${result[$tree.disk.wall]} | ${result[$tree.noflush.wall]} | $(share "${result[$tree.disk.wall]}" "${result[$tree.noflush.wall]}") |"
done
echo
echo "Goals (RAM-backed): sed / tool >= 5 on both projects; tool / cp <= 3 on the 100 MB member; peak memory < 32 MB there;"
echo "wizard / tool <= 1.5; peak memory of a restore (and of its dry run) <= 2 x the run's."
echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
