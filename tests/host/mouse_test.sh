#!/usr/bin/env bash
# The mouse and the window commands in the host's window: the program moves
# its window, two clicks 120 and 80 pixels apart reach it as presses 120 and
# 80 apart, the pointer box is drawn where the program says, and the close
# button ends the program through its close-request counter. Runs under an
# X server (xvfb-run).
#
#   mouse_test.sh WORKDIR X_CLOSE SAMPLE HOST [HOST ARGS...]
set -u
x_close=$2
. "$(dirname "$0")/setup.sh" "$1" "$3" run.out
shift 3

start_in_window "$@"
# The program moved its window's top-left corner to 40, 30 with the window
# commands: the X window (the client area, under Wine inside the frame
# Wine draws) starts there or just inside.
read -r wx wy < <(xdotool getwindowgeometry "$id" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
if [ "${wx:-0}" -lt 40 ] || [ "$wx" -gt 50 ] || [ "${wy:-0}" -lt 30 ] || [ "$wy" -gt 60 ]; then
    kill $host; fail "window not moved by the program: at ${wx:-?},${wy:-?}"
fi
click() {
    xdotool mousemove --window "$id" "$1" "$2"; sleep 0.3
    # held for a few frames, as a hand does: a device read once a frame
    xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3
}
click 200 150
click 320 230
xwd -silent -id "$id" > window.xwd
"$x_close" "$title"
for _ in $(seq 100); do kill -0 $host 2>/dev/null || break; sleep 0.1; done
if kill -0 $host 2>/dev/null; then kill $host; fail "the close button did not end the program"; fi
wait $host || fail "the host failed"
sed -i 's/\r$//' run.out  # a Windows program's line ends

mapfile -t presses < <(grep '^press ' run.out)
[ ${#presses[@]} -eq 2 ] || fail "expected two presses"
read -r _ x1 y1 <<< "${presses[0]}"
read -r _ x2 y2 <<< "${presses[1]}"
[ $((x2 - x1)) -eq 120 ] && [ $((y2 - y1)) -eq 80 ] || fail "presses at $x1,$y1 and $x2,$y2"
grep -q '^closed$' run.out || fail "the program did not see the close request"
# The pointer box (white) at the last press, the dot colour beside it.
white=$(convert-im6.q16 "xwd:window.xwd[1x1+$x2+$y2]" -format '%[hex:p{0,0}]' info: 2>/dev/null)
[ "$white" = "FFFFFF" ] || fail "pointer box not at $x2,$y2 (found $white)"
echo "1 passed, 0 failed"
