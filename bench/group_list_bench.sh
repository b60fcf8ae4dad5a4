#!/usr/bin/env bash
# How the console tool's handling of many projects grows: a project group of
# 1,000 and of 3,000 projects (each in a folder of its own, one member, the
# group naming every project once and the first one again in another letter
# case), listed with --list, which reads the group, finds each project file
# once and lists its members; then a folder of 2,000 such projects (and their
# group) given as the operand, which is walked and each project found once.
# Medians of the wall-clock time over BENCH_RUNS runs (default 5), in a
# RAM-backed folder. TULVEX_UPGRADE names another build of the tool to time.
#
# Usage: bash bench/group_list_bench.sh <build-dir>
set -euo pipefail

build=$(cd "${1:?usage: group_list_bench.sh <build-dir>}" && pwd)
tool=${TULVEX_UPGRADE:-$build/bin/tulvex-upgrade}
runs=${BENCH_RUNS:-5}
[[ -x $tool ]] || { echo "tulvex-upgrade not built: $tool" >&2; exit 1; }

ram=/dev/shm
[[ -d $ram && -w $ram ]] || ram=${TMPDIR:-/tmp}
work=$(mktemp -d "$ram/tulvex-group-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

generate() {  # folder projects
    perl - "$@" <<'PERL'
use strict; use warnings;
my ($dir, $count) = @ARGV;
mkdir $dir or die;
open my $group, '>', "$dir/Alle.vbg" or die;
binmode $group;
print $group "VBGROUP 5.0\r\n";
for my $i (1 .. $count) {
    my $name = sprintf "P%05d", $i;
    mkdir "$dir/$name" or die;
    open my $vbp, '>', "$dir/$name/$name.vbp" or die;
    binmode $vbp;
    print $vbp "Type=Exe\r\nForm=frmMain.frm\r\nModule=modA; modA.bas\r\n";
    close $vbp;
    print $group ($i == 1 ? "StartupProject=" : "Project=") . "$name\\$name.vbp\r\n";
}
print $group "Project=P00001\\p00001.VBP\r\n";
close $group;
PERL
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

time_list() {  # label operand
    local times=() start end
    for ((run = 0; run < runs; ++run)); do
        start=$(date +%s.%N)
        if ! "$tool" --list "$2" >/dev/null 2>&1; then
            printf '%-28s %12s\n' "$1" "n/a"
            return
        fi
        end=$(date +%s.%N)
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
    done
    printf '%-28s %12.3f\n' "$1" "$(printf '%s\n' "${times[@]}" | median)"
}

printf '%-28s %12s\n' "--list" "median s"
for count in 1000 3000; do
    generate "$work/g$count" "$count"
    time_list "group of $count projects" "$work/g$count/Alle.vbg"
done
generate "$work/f2000" 2000
time_list "folder of 2000 projects" "$work/f2000"
