#!/usr/bin/env bash
# Record and replay: the game played in a window (the mouse moved, arrow keys
# held) and recorded, then replayed headless, gives the very frames the
# window showed, at two frame counts; the same run without the recording
# gives another picture. Runs under an X server (xvfb-run).
#
#   replay_test.sh WORKDIR X_CLOSE SAMPLE HOST [HOST ARGS...]
set -u
x_close=$2
. "$(dirname "$0")/setup.sh" "$1" "$3" window.out
shift 3

for frames in 90 160; do
    "$@" --frames $frames --record play_$frames.rec "$program" > window.out 2>&1 &
    host=$!
    find_window "$title" || { kill $host; fail "no window"; }
    xdotool windowfocus "$id" 2>/dev/null; sleep 0.5
    xdotool mousemove --window "$id" 100 300; sleep 0.3
    xdotool mousemove --window "$id" 420 360; sleep 0.2
    xdotool keydown Left; sleep 0.3; xdotool keyup Left
    xdotool keydown Up; sleep 0.2; xdotool keyup Up
    for _ in $(seq 600); do grep -q "close it to quit" window.out && break; sleep 0.1; done
    grep -q "close it to quit" window.out || { kill $host; fail "the run did not reach frame $frames"; }
    sleep 0.5
    xwd -silent -id "$id" > window_$frames.xwd || { kill $host; fail "no screenshot"; }
    "$x_close" "$title"
    wait $host || fail "the recording run failed"
    sed -i 's/\r$//' window.out
    "$@" --png replay_$frames.png --frames $frames --replay play_$frames.rec "$program" > replay.out 2>&1 ||
        { cat replay.out; fail "the replay failed"; }
    diff=$(compare -metric AE xwd:window_$frames.xwd png:replay_$frames.png null: 2>&1)
    [ "$diff" = "0" ] || fail "frame $frames: the replay differs from the window in $diff pixels"
    # What the program printed (gems, hits) is the same too.
    [ "$(grep -E '^(gem|hit)' window.out)" = "$(grep -E '^(gem|hit)' replay.out | sed 's/\r$//')" ] ||
        fail "frame $frames: the replay printed otherwise"
done
"$@" --png plain.png --frames 160 "$program" > plain.out 2>&1 || fail "the run without input failed"
diff=$(compare -metric AE png:plain.png png:replay_160.png null: 2>&1)
[ "$diff" != "0" ] || fail "the input made no difference: the test shows nothing"
echo "1 passed, 0 failed"
