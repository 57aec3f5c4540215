#!/usr/bin/env bash
# The demo host in a real window: a sample run for N frames shows exactly the
# pixels that the headless run of the same frames writes to its PNG, and the
# window's close button ends the host. Runs under an X server (xvfb-run).
#
#   window_test.sh WORKDIR X_CLOSE SAMPLE FRAMES HOST [HOST ARGS...]
#
# HOST may be a Windows program behind scripts/wine-run; paths given to it are
# relative to WORKDIR, so that both kinds of program read them alike.
# QUORB_FUZZ (an ImageMagick fuzz, such as 3%) lets each pixel differ by that
# much: a 16-bit screen's channels are widened on the way to the window (their
# top bits repeated), while the picture of the screen reads the low bits as 0.
set -u
x_close=$2 frames=$4
. "$(dirname "$0")/setup.sh" "$1" "$3" window.out
shift 4

"$@" --png headless.png --frames "$frames" "$program" > headless.out 2>&1 || { cat headless.out; fail "headless run"; }
[ -f headless.png ] || fail "no headless picture"

# The pointer away from where the window opens: no movement reaches the
# program. (The X server keeps it there: it runs with -noreset.)
xdotool mousemove 0 0
"$@" --frames "$frames" "$program" > window.out 2>&1 &
host=$!
for _ in $(seq 600); do grep -q "close it to quit" window.out && break; sleep 0.1; done
grep -q "close it to quit" window.out || { kill $host; fail "the window did not show"; }
sleep 0.5  # the last frame reaches the screen

xwd -silent -name "$title" > window.xwd || { kill $host; fail "no window titled $title"; }
diff=$(compare -metric AE -fuzz "${QUORB_FUZZ:-0}" xwd:window.xwd png:headless.png null: 2>&1)
[ "$diff" = "0" ] || { kill $host; fail "window and headless picture differ in $diff pixels"; }

"$x_close" "$title" || { kill $host; fail "cannot press the close button"; }
for _ in $(seq 100); do kill -0 $host 2>/dev/null || break; sleep 0.1; done
if kill -0 $host 2>/dev/null; then kill $host; fail "the close button did not end the host"; fi
wait $host || fail "the host failed after the close button"
echo "1 passed, 0 failed"
