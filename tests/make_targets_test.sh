#!/usr/bin/env bash
# What each Makefile command builds, read from `make -n` (nothing is run):
# the commands that start or ship programs build only those, the test
# commands build everything.
# Usage: bash tests/make_targets_test.sh <source-dir>
set -euo pipefail
source_dir=${1:?usage: make_targets_test.sh <source-dir>}

status=0
# command | what its build lines must name after --target ("" for everything)
while IFS='|' read -r command expected; do
    builds=$(make -n -C "$source_dir" "$command" BUILD_DIR=/nonexistent/b 2>/dev/null | grep -E '^cmake --build ' || true)
    if [[ -z $builds ]]; then
        echo "make $command: no build step" >&2
        status=1
        continue
    fi
    while read -r line; do
        case $line in
        *--target*) got=${line#*--target } ;;
        *) got="" ;;
        esac
        if [[ $got != "$expected" ]]; then
            echo "make $command builds '${got:-everything}', expected '${expected:-everything}': $line" >&2
            status=1
        fi
    done <<<"$builds"
done <<'CASES'
run|tulvex-wizard
build-windows|tulvex-wizard tulvex-upgrade
dist-windows|tulvex-wizard tulvex-upgrade
build|
test|
build-windows-tests|
CASES
exit $status
