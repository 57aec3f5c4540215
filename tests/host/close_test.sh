#!/usr/bin/env bash
# Ending a program that never reads its close request: the close button
# ends the run within about a second, and so does the window destroyed from
# outside, each with the run's summary and status 0; Ctrl-C ends a windowed
# and a headless run alike with the summary (status 130). Runs under an X
# server (xvfb-run).
#
#   close_test.sh WORKDIR X_CLOSE PROGRAM HOST [HOST ARGS...]
set -u
x_close=$2
. "$(dirname "$0")/setup.sh" "$1" "$3" run.out
shift 3

ends() {  # WHAT STATUS
    for _ in $(seq 40); do kill -0 $host 2>/dev/null || break; sleep 0.1; done
    if kill -0 $host 2>/dev/null; then kill -9 $host; fail "$1 did not end the run"; fi
    wait $host
    status=$?
    sed -i 's/\r$//' run.out
    [ $status -eq $2 ] || fail "$1: status $status"
    grep -q '^-- .* frames, stopped: ' run.out || fail "$1: no summary"
    ! grep -q 'X Error' run.out || fail "$1: an X error"
}

start_in_window "$@"
"$x_close" "$title"
ends "the close button" 0
grep -q 'stopped: the window was closed' run.out || fail "not closed by the button"

# (Under Wine the X window is Wine's: destroying it leaves the Windows
# window as it was, and a signal to a Windows program is no Ctrl-C.)
case "$*" in *wine-run*) windows=1 ;; *) windows= ;; esac
if [ -z "$windows" ]; then
    start_in_window "$@"
    xdotool windowclose "$id" 2>/dev/null
    ends "destroying the window" 0

    start_in_window "$@"
    kill -INT $host
    ends "Ctrl-C in a window" 130
    grep -q 'stopped: interrupted' run.out || fail "not interrupted"
    "$@" --png spin.png "$program" > run.out 2>&1 &
    host=$!
    sleep 1
    kill -INT $host
    ends "Ctrl-C headless" 130
fi
echo "1 passed, 0 failed"
