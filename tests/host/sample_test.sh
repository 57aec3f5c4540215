#!/usr/bin/env bash
# A sample program compiled and run headless: it must compile without an
# error, run its frames (or to its end) with status 0 and leave its picture
# when it draws. Paths given to the runner are relative to WORKDIR, so that
# a Windows runner behind scripts/wine-run reads them alike.
#
#   sample_test.sh WORKDIR SAMPLE FRAMES QUORB [QUORB ARGS...]
set -u
work=$1 sample=$2 frames=$3
shift 3
rm -rf "$work" && mkdir -p "$work"
cp -r "$(dirname "$sample")/." "$work/"
cd "$work" || exit 1
name=$(basename "$sample")
args=()
[ "$frames" -gt 0 ] && args=(--frames "$frames" --png out.png)
"$@" run "${args[@]}" "$name" > out.txt 2> err.txt
status=$?
tr -d '\r' < err.txt > err.clean
if [ $status -ne 0 ] || grep -q ': error:' err.clean; then
    echo "FAIL: $name: status $status"; cat out.txt err.txt; exit 1
fi
if [ "$frames" -gt 0 ] && [ ! -s out.png ]; then echo "FAIL: $name: no picture"; cat out.txt err.txt; exit 1; fi
echo "1 passed, 0 failed"
