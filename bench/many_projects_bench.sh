#!/usr/bin/env bash
# How every mode of the console tool grows with the number of projects: a
# folder of 100, of 1,000 and of 10,000 projects (each in a folder of its
# own, with one member of a few lines that holds an old name, and the old
# reference), given as the operand. Timed: --list, --scan, --check,
# --dry-run --all, a run (--all, with backups, on a fresh copy) and --restore
# of that run. Wall-clock seconds, CPU seconds (user + system) and the peak
# memory (GNU time), medians over BENCH_MANY_RUNS runs (default 3; 1 for the
# 10,000, whose copies alone take a while), in a RAM-backed folder. A mode
# that takes longer than BENCH_MANY_LIMIT seconds (default 300) is stopped
# and shown as "> LIMIT". BENCH_MANY_COUNTS chooses the sizes (default
# "100 1000 10000"); TULVEX_UPGRADE names another build of the tool to time.
#
# Each project costs time of its own size in every mode, so a line of the
# table should grow tenfold from one size to the next, not a hundredfold.
#
# Two layouts share one folder, timed the same way at the sizes of
# BENCH_MANY_SHARED_COUNTS (default "1000 2000"): "in one folder", that many
# projects side by side in one folder, each with a member of its own; and
# "members, upper case", one project whose that many members lie in one
# subfolder and are listed in upper case while the files are in lower case
# (each found by the lookup ignoring case). Their lines should double from
# one size to the next.
#
# Usage: bash bench/many_projects_bench.sh <build-dir>
set -euo pipefail

build=$(cd "${1:?usage: many_projects_bench.sh <build-dir>}" && pwd)
tool=${TULVEX_UPGRADE:-$build/bin/tulvex-upgrade}
runs=${BENCH_MANY_RUNS:-3}
limit=${BENCH_MANY_LIMIT:-300}
counts=${BENCH_MANY_COUNTS:-"100 1000 10000"}
shared_counts=${BENCH_MANY_SHARED_COUNTS:-"1000 2000"}
[[ -x $tool ]] || { echo "tulvex-upgrade not built: $tool" >&2; exit 1; }
gnu_time=/usr/bin/time
"$gnu_time" -f %M true >/dev/null 2>&1 || { echo "GNU time is needed (/usr/bin/time)" >&2; exit 1; }

ram=/dev/shm
if [[ ! -d $ram || ! -w $ram ]]; then
    ram=${TMPDIR:-/tmp}
    echo "warning: no writable /dev/shm; measuring in $ram, which may be a disk" >&2
fi
work=$(mktemp -d "$ram/tulvex-many-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

generate() {  # folder projects [layout: own, shared or upper]
    perl - "$@" <<'PERL'
use strict; use warnings;
my ($dir, $count, $layout) = @ARGV;
$layout //= 'own';
my $reference =
    "Reference=*\\G{6A0C4B11-0D2F-4B7E-9A51-3E8C2D7F1A40}#1.0#0#C:\\Windows\\System32\\tulvex.dll#Tulvex 1.0\r\n";
my $member = "Attribute VB_Name = \"modA\"\r\n" . "Public Sub Zeigen()\r\n" .
    "    Tulvex.PopUp Me, 1 ' Men\xFC\r\n" . "End Sub\r\n";
mkdir $dir or die "$dir: $!";
if ($layout eq 'shared') {
    for my $i (1 .. $count) {
        my $name = sprintf "P%05d", $i;
        open my $vbp, '>:raw', "$dir/$name.vbp" or die;
        print $vbp "Type=Exe\r\n", $reference, sprintf("Module=modA; mod%05d.bas\r\n", $i);
        close $vbp;
        open my $bas, '>:raw', sprintf("$dir/mod%05d.bas", $i) or die;
        print $bas $member;
        close $bas;
    }
    exit 0;
}
if ($layout eq 'upper') {
    mkdir "$dir/sub" or die;
    open my $vbp, '>:raw', "$dir/P.vbp" or die;
    print $vbp "Type=Exe\r\n", $reference;
    for my $i (1 .. $count) {
        printf $vbp "Module=modA; SUB\\MOD%05d.BAS\r\n", $i;
        open my $bas, '>:raw', sprintf("$dir/sub/mod%05d.bas", $i) or die;
        print $bas $member;
        close $bas;
    }
    close $vbp;
    exit 0;
}
for my $i (1 .. $count) {
    my $name = sprintf "P%05d", $i;
    mkdir "$dir/$name" or die;
    open my $vbp, '>:raw', "$dir/$name/$name.vbp" or die;
    print $vbp "Type=Exe\r\n",
        "Reference=*\\G{6A0C4B11-0D2F-4B7E-9A51-3E8C2D7F1A40}#1.0#0#C:\\Windows\\System32\\tulvex.dll#Tulvex 1.0\r\n",
        "Module=modA; modA.bas\r\n";
    close $vbp;
    open my $bas, '>:raw', "$dir/$name/modA.bas" or die;
    print $bas "Attribute VB_Name = \"modA\"\r\n",
        "Public Sub Zeigen()\r\n",
        "    Tulvex.PopUp Me, 1 ' Men\xFC\r\n",
        "End Sub\r\n";
    close $bas;
}
PERL
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs the tool once; appends "wall cpu peak_kb" to $2, or "stopped" when it
# ran past the limit. Exit statuses 0, 1 and 5 are answers; others are
# reported.
measure() {  # label file args...
    local label=$1 file=$2 stats=$work/stats start end status=0
    shift 2
    start=$(date +%s%N)
    # In a subshell of its own, whose report of a killed child goes nowhere.
    (timeout --signal=KILL "$limit" "$gnu_time" -o "$stats" -f "%U %S %M" "$tool" "$@" >/dev/null 2>"$work/err") \
        2>/dev/null || status=$?
    end=$(date +%s%N)
    if [[ $status -eq 137 || $status -eq 124 ]]; then
        echo stopped >>"$file"
        return
    fi
    if [[ $status -ne 0 && $status -ne 5 ]]; then
        echo "warning: $label ended with $status: $(head -c 300 "$work/err")" >&2
    fi
    read -r user sys peak < <(tail -n 1 "$stats")
    awk -v w="$(( end - start ))" -v u="$user" -v s="$sys" -v m="$peak" \
        'BEGIN { printf "%.3f %.2f %d\n", w / 1e9, u + s, m }' >>"$file"
}

# One line of the table: the medians of a mode's measurements.
row() {  # count mode runs file
    if grep -q stopped "$4"; then
        printf '| %s | %s | %s | > %s | - | - |\n' "$1" "$2" "$3" "$limit"
        return
    fi
    printf '| %s | %s | %s | %s | %s | %s |\n' "$1" "$2" "$3" "$(cut -d' ' -f1 "$4" | median)" \
        "$(cut -d' ' -f2 "$4" | median)" "$(cut -d' ' -f3 "$4" | median | awk '{ printf "%.1f", $1 / 1024 }')"
}

modes=(list scan check dry-run run restore)
declare -A args=([list]="--list" [scan]="--scan" [check]="--check" [dry-run]="--dry-run --all" [run]="--all"
                 [restore]="--restore")
echo "Medians in $ram (wall-clock and CPU seconds, peak memory):"
echo
echo "| projects | mode | runs | wall s | CPU s | peak MB |"
echo "|---|---|---|---|---|---|"
# The sizes of each layout, and how its line names them.
cases=()
for count in $counts; do cases+=("own $count"); done
for count in $shared_counts; do cases+=("shared $count" "upper $count"); done
declare -A label=([own]="" [shared]=" in one folder" [upper]=" members, upper case")
for each in "${cases[@]}"; do
    read -r layout count <<<"$each"
    tree=$work/f$count-$layout
    generate "$tree" "$count" "$layout"
    # One project: its file is the operand; the others: their folder.
    operand=.
    [[ $layout == upper ]] && operand=P.vbp
    n=$runs
    [[ $count -ge 10000 ]] && n=${BENCH_MANY_RUNS_LARGE:-1}
    for mode in "${modes[@]}"; do : >"$work/$mode.txt"; done
    for ((run = 1; run <= n; run++)); do
        for mode in list scan check dry-run; do
            # shellcheck disable=SC2086
            measure "$mode" "$work/$mode.txt" ${args[$mode]} --quiet "$tree/$operand"
        done
        # The run changes its tree, and the restore undoes that run.
        rm -rf "$work/copy"
        cp -r "$tree" "$work/copy"
        measure run "$work/run.txt" --all --quiet "$work/copy/$operand"
        measure restore "$work/restore.txt" --restore --quiet "$work/copy/$operand"
    done
    rm -rf "$work/copy" "$tree"
    for mode in "${modes[@]}"; do row "$count${label[$layout]}" "${args[$mode]}" "$n" "$work/$mode.txt"; done
done
echo
echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
