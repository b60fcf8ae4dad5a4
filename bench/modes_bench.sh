#!/usr/bin/env bash
# What every mode of the console tool costs next to the real run and to
# GNU sed -i: CPU time (user + system) and peak memory (GNU time's maximum
# resident size), on three generated trees in a RAM-backed folder:
#   many:   one project of 1,000 members of about 100 KB each
#   one:    one project of one member of 100 MB
#   folder: a folder of 10,000 projects of one small member each (the operand)
# Modes: --all --no-backup (the run), --all (the run with backups, on which
# the restore is measured), --scan, --check, --dry-run --all,
# --dry-run --restore and --restore after that run, and sed -i with the four
# case-insensitive substitutions. Medians of BENCH_MODES_RUNS runs (default
# 3; 1 for the folder). Goals: every mode at most the run's CPU time and at
# most 32 MB, whatever the tree.
#
# TULVEX_UPGRADE_BEFORE names another build of the tool (an older commit,
# say) to measure in the same run, side by side. BENCH_MODES_TREES chooses
# the trees (default "many one folder"); BENCH_MODES_LIMIT stops a mode after
# that many seconds (default 300).
#
# Usage: bash bench/modes_bench.sh <build-dir>
set -euo pipefail

build=$(cd "${1:?usage: modes_bench.sh <build-dir>}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
after="$build/bin/tulvex-upgrade"
before=${TULVEX_UPGRADE_BEFORE:-}
runs=${BENCH_MODES_RUNS:-3}
trees=${BENCH_MODES_TREES:-"many one folder"}
limit=${BENCH_MODES_LIMIT:-300}
[[ -x $after ]] || { echo "tulvex-upgrade not built: $after" >&2; exit 1; }
[[ -z $before || -x $before ]] || { echo "not a program: $before" >&2; exit 1; }
gnu_time=/usr/bin/time
"$gnu_time" -f %M true >/dev/null 2>&1 || { echo "GNU time is needed (/usr/bin/time; make deps)" >&2; exit 1; }

ram=/dev/shm
if [[ ! -d $ram || ! -w $ram ]]; then
    ram=${TMPDIR:-/tmp}
    echo "warning: no writable /dev/shm; measuring in $ram, which may be a disk" >&2
fi
work=$(mktemp -d "$ram/tulvex-modes-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/generate_projects.sh
source "$here/generate_projects.sh"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a command once and appends "cpu peak_kb" to the file, or "stopped"
# when it ran past the limit. Exit statuses 0, 1 and 5 are answers.
measure() {  # file command...
    local file=$1 stats=$work/stats status=0
    shift
    (timeout --signal=KILL "$limit" "$gnu_time" -o "$stats" -f "%U %S %M" "$@" >/dev/null 2>"$work/err") \
        2>/dev/null || status=$?
    if [[ $status -eq 137 || $status -eq 124 ]]; then
        echo stopped >>"$file"
        return
    fi
    [[ $status -eq 0 || $status -eq 1 || $status -eq 5 ]] ||
        echo "warning: $* ended with $status: $(head -c 300 "$work/err")" >&2
    tail -n 1 "$stats" | awk '{ printf "%.2f %d\n", $1 + $2, $3 }' >>"$file"
}

# sed over every member of a tree, as one program for GNU time.
sed_script='find "$1" -type f \( -name "*.frm" -o -name "*.bas" \) -print0 | xargs -0 sed -i'
sed_script+=' -e "s/tulvex\.popup/Tulvex2.PopUp/Ig" -e "s/tulvex\.init/Tulvex2.Init/Ig"'
sed_script+=' -e "s/tulvex\.version/Tulvex2.Version/Ig" -e "s/tulvex\.tulvexmenustyle/Tulvex2.TulvexMenuStyle/Ig"'

# The operand of the tool, and the files sed rewrites, in a tree.
operand() { [[ $2 == folder ]] && echo "$1" || echo "$1/Project.vbp"; }

modes=(sed run run-backups scan check dry-run dry-restore restore)
declare -A label=([sed]="sed -i" [run]="--all --no-backup (the run)" [run-backups]="--all"
                  [scan]="--scan" [check]="--check" [dry-run]="--dry-run --all"
                  [dry-restore]="--dry-run --restore" [restore]="--restore")
declare -A result

measure_tool() {  # name tool tree-name tree n
    local name=$1 tool=$2 kind=$3 tree=$4 n=$5 mode target
    for mode in "${modes[@]}"; do : >"$work/$name.$mode.txt"; done
    target=$(operand "$work/copy" "$kind")
    for ((run = 1; run <= n; run++)); do
        measure "$work/$name.scan.txt" "$tool" --scan --quiet "$(operand "$tree" "$kind")"
        measure "$work/$name.check.txt" "$tool" --check --quiet "$(operand "$tree" "$kind")"
        measure "$work/$name.dry-run.txt" "$tool" --dry-run --all --quiet "$(operand "$tree" "$kind")"
        rm -rf "$work/copy" && cp -r "$tree" "$work/copy"
        measure "$work/$name.run.txt" "$tool" --all --no-backup --quiet "$target"
        rm -rf "$work/copy" && cp -r "$tree" "$work/copy"
        measure "$work/$name.run-backups.txt" "$tool" --all --quiet "$target"
        measure "$work/$name.dry-restore.txt" "$tool" --dry-run --restore --quiet "$target"
        measure "$work/$name.restore.txt" "$tool" --restore --quiet "$target"
        if [[ $name == after ]]; then
            rm -rf "$work/copy" && cp -r "$tree" "$work/copy"
            measure "$work/$name.sed.txt" bash -c "$sed_script" _ "$work/copy"
        fi
    done
    rm -rf "$work/copy"
    for mode in "${modes[@]}"; do
        local file=$work/$name.$mode.txt
        [[ -s $file ]] || continue
        if grep -q stopped "$file"; then
            result[$kind.$name.$mode]="> $limit s|-"
        else
            result[$kind.$name.$mode]="$(cut -d' ' -f1 "$file" | median)|$(cut -d' ' -f2 "$file" | median | awk '{ printf "%.1f", $1 / 1024 }')"
        fi
    done
}
name_of() {
    case $1 in
    many) echo "1,000 members x 100 KB" ;;
    one) echo "1 member x 100 MB" ;;
    folder) echo "10,000 projects in a folder" ;;
    esac
}

for kind in $trees; do
    tree=$work/$kind
    case $kind in
    many) GenerateProject "$tree" 1000 102400 ;;
    one) GenerateProject "$tree" 1 104857600 ;;
    folder) GenerateFolder "$tree" 10000 ;;
    *) echo "unknown tree $kind" >&2; exit 1 ;;
    esac
    n=$runs
    [[ $kind == folder ]] && n=${BENCH_MODES_RUNS_FOLDER:-1}
    echo "measuring $(name_of "$kind") ($n runs)" >&2
    [[ -n $before ]] && measure_tool before "$before" "$kind" "$tree" "$n"
    measure_tool after "$after" "$kind" "$tree" "$n"
    rm -rf "$tree"
done

cpu() { echo "${1%%|*}"; }
peak() { echo "${1##*|}"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 && a ~ /^[0-9.]+$/ ? "%.2f" : "-"), a / b }'; }

echo
echo "CPU seconds (user + system) and peak memory (MB), medians, in $ram; goal: at most the run's CPU and 32 MB:"
echo
if [[ -n $before ]]; then
    echo "| project | mode | before: CPU s | before: peak MB | after: CPU s | after: peak MB | after: CPU / run |"
    echo "|---|---|---|---|---|---|---|"
else
    echo "| project | mode | CPU s | peak MB | CPU / run |"
    echo "|---|---|---|---|---|"
fi
for kind in $trees; do
    run_cpu=$(cpu "${result[$kind.after.run]}")
    for mode in "${modes[@]}"; do
        a=${result[$kind.after.$mode]:-}
        [[ -n $a ]] || continue
        if [[ -n $before ]]; then
            b=${result[$kind.before.$mode]:-"-|-"}
            echo "| $(name_of "$kind") | ${label[$mode]} | $(cpu "$b") | $(peak "$b") | $(cpu "$a") | $(peak "$a") | $(ratio "$(cpu "$a")" "$run_cpu") |"
        else
            echo "| $(name_of "$kind") | ${label[$mode]} | $(cpu "$a") | $(peak "$a") | $(ratio "$(cpu "$a")" "$run_cpu") |"
        fi
    done
done
echo
echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
