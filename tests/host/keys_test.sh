#!/usr/bin/env bash
# The keyboard in the host's window, beside the mouse: a key held and let go,
# text typed, an arrow key, F10 and Escape pressed with xdotool reach the program as the
# key's down state, its presses in the frame, the characters typed and the
# key codes in order; a click reaches it where it was made. Runs under an X
# server (xvfb-run).
#
#   keys_test.sh WORKDIR X_CLOSE PROGRAM HOST [HOST ARGS...]
set -u
x_close=$2
. "$(dirname "$0")/setup.sh" "$1" "$3" run.out
shift 3

start_in_window "$@"
xdotool windowfocus "$id" 2>/dev/null; sleep 1  # (Wine takes its time to activate a window)
xdotool mousemove --window "$id" 100 80; sleep 0.3
xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3
xdotool keydown a; sleep 0.3; xdotool keyup a; sleep 0.3
xdotool type --delay 80 'Hi!'; sleep 0.3
xdotool key Left; sleep 0.3
xdotool key F10; sleep 0.3
xdotool key Escape; sleep 0.5
"$x_close" "$title"
for _ in $(seq 100); do kill -0 $host 2>/dev/null || break; sleep 0.1; done
if kill -0 $host 2>/dev/null; then kill $host; fail "the close button did not end the program"; fi
wait $host || fail "the host failed"
sed -i 's/\r$//' run.out  # a Windows program's line ends

# Everything the program saw, in order, without the host's own lines.
seen=$(grep -E '^(press|hit|down|char|key|closed)( |$)' run.out | tr '\n' '|')
expected='press 100 80|hit A 1|down A 1|char a|key 30|down A 0|char H|key 42|key 35|char i|key 23|char !|key 42|key 2|key 203|key 68|char '$'\x1b''|key 1|closed|'
# Shift may be let go before or after the next key: the key codes of Shift
# (42) are the only ones that may move.
norm() { sed 's/key 42|//g' <<< "$1"; }
[ "$(norm "$seen")" = "$(norm "$expected")" ] || fail "the program saw: $seen"
[ "$(grep -c '^key 42$' run.out)" -eq 2 ] || fail "Shift pressed twice expected: $seen"
echo "1 passed, 0 failed"
