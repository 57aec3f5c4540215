# Sourced by the window tests: lays out WORKDIR with the sample and the files
# beside it, works there, and gives a Windows host a Wine session that lives
# and ends with this test's display. Sets program (the sample's file name,
# as the runner is given it) and title (the window's: QUORB_WINDOW_TITLE, for
# a program that names its window, or the file name); defines fail, which
# prints the runner's output (LOG) and stops the test, find_window and
# start_in_window.
#
#   . setup.sh WORKDIR SAMPLE LOG
work=$1 sample=$2 log=$3
program=$(basename "$sample")
title=${QUORB_WINDOW_TITLE:-$program}
rm -rf "$work" && mkdir -p "$work"
cp -r "$(dirname "$sample")/." "$work/" 2>/dev/null  # files the sample loads
cd "$work" || exit 1
if [ -n "${QUORB_WINEPREFIX:-}" ]; then
    export WINEPREFIX=$QUORB_WINEPREFIX
    wineserver -w 2>/dev/null
    trap 'wineserver -k 2>/dev/null' EXIT
fi
fail() { echo "FAIL: $*"; cat "$log" 2>/dev/null; exit 1; }
# The window named TITLE, waited for up to a minute: its id in `id`; false
# when none appears.
find_window() {
    id=
    for _ in $(seq 600); do id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1); [ -n "$id" ] && return 0; sleep 0.1; done
    return 1
}
# Starts HOST ARGS... on the program, its output going to LOG, and waits for
# its window (then a second more, for it to settle): the host's pid in `host`.
start_in_window() {
    "$@" "$program" > "$log" 2>&1 &
    host=$!
    find_window "$title" || { kill $host; fail "no window"; }
    sleep 1
}
