# Sourced by the window tests: lays out WORKDIR with the sample and the files
# beside it, works there, and gives a Windows host a Wine session that lives
# and ends with this test's display. Sets title; defines fail, which prints
# the host's output (LOG) and stops the test.
#
#   . setup.sh WORKDIR SAMPLE LOG
work=$1 sample=$2 log=$3
title=$(basename "$sample")
rm -rf "$work" && mkdir -p "$work"
cp -r "$(dirname "$sample")/." "$work/" 2>/dev/null  # files the sample loads
cd "$work" || exit 1
if [ -n "${QUORB_WINEPREFIX:-}" ]; then
    export WINEPREFIX=$QUORB_WINEPREFIX
    wineserver -w 2>/dev/null
    trap 'wineserver -k 2>/dev/null' EXIT
fi
fail() { echo "FAIL: $*"; cat "$log" 2>/dev/null; exit 1; }
