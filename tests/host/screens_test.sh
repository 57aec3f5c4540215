#!/usr/bin/env bash
# Screens of the program's choosing in the host's window: one program at
# each of the five pixel formats shows exactly the picture its headless run
# writes; a full-screen screen covers the display with the picture in the
# middle; a window made larger shows the picture scaled by a whole step,
# nearest pixel; each closes cleanly with the close button; a screen larger
# than the display is refused with a message. Runs under an X
# server (xvfb-run) of 1024 x 768.
#
#   screens_test.sh WORKDIR X_CLOSE HOST [HOST ARGS...]
set -u
work=$1 x_close=$2
here=$(cd "$(dirname "$0")" && pwd)
shift 2
rm -rf "$work" && mkdir -p "$work/programs"

# A picture in all the colours a format holds: bands of grey, the primaries
# and mixes, lines one pixel apart.
program() {  # WIDTH HEIGHT FORMAT MODE
    cat <<PROGRAM
        OPEN_SCREEN $1, $2, $3, $4
        CLS     0x404040
        MOVE    %y, 0
band:   MUL     %c, %y, 0x010203
        LINE    0, %y, 40, %y, %c, 1
        LINE    40, %y, 80, %y, 0xFF8000, 1
        LINE    80, %y, 120, %y, 0x0080FF, 1
        ADD     %y, %y, 2
        JUMP_IF_LT %y, $2, band
        CIRCLE  140, 60, 20, 0x20E040, 0
        LINE    0, 0, 159, 119, 0xFFFFFF, 1
loop:   FRAME
        JUMP    loop
PROGRAM
}

for format in 1 2 3 4 5; do
    program 160 120 $format 0 > "$work/programs/format_$format.qasm"
    fuzz=0; [ $format -le 2 ] && fuzz=3%  # at most 7 in a channel: the low bits
    QUORB_FUZZ=$fuzz bash "$here/window_test.sh" "$work/format_$format" "$x_close" "$work/programs/format_$format.qasm" 3 "$@" \
        > "$work/format_$format.log" 2>&1 || { echo "FAIL: format $format:"; cat "$work/format_$format.log"; exit 1; }
done

# Runs TITLE (a program in the work folder) in a window, runs SETUP with the
# window's id, takes TITLE.xwd and the window's size (ww, wh), and presses
# the close button.
. "$here/setup.sh" "$work/modes" "$work/programs/format_4.qasm" run.out
window_run() {  # TITLE SETUP HOST...
    local title=$1 setup=$2
    shift 2
    "$@" "$title" > "$title.out" 2>&1 &
    local host=$! id=
    find_window "$title" || { kill $host; fail "$title: no window"; }
    sleep 1
    $setup "$id"
    sleep 1
    read -r ww wh < <(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    xwd -silent -id "$id" > "$title.xwd" || { kill $host; fail "$title: no screenshot"; }
    "$x_close" "$title" || { kill $host; fail "$title: cannot press the close button"; }
    for _ in $(seq 100); do kill -0 $host 2>/dev/null || break; sleep 0.1; done
    if kill -0 $host 2>/dev/null; then kill $host; fail "$title: the close button did not end the host"; fi
    wait $host || { cat "$title.out"; fail "$title: the host failed"; }
}
nothing() { :; }
larger() { xdotool windowsize "$1" 500 400; }

# Full screen: the whole display, the picture scaled by the largest whole
# step that fits (3: 960 x 720) in the middle.
program 320 240 4 1 > full.qasm
"$@" --png full.png --frames 3 full.qasm > full_headless.out 2>&1 || { cat full_headless.out; fail "full screen headless"; }
window_run full.qasm nothing "$@"
[ "$ww" = 1024 ] && [ "$wh" = 768 ] || fail "full screen window of ${ww}x$wh"
convert-im6.q16 png:full.png -scale 300% full3.png
diff=$(compare -metric AE "xwd:full.qasm.xwd[960x720+32+24]" png:full3.png null: 2>&1)
[ "$diff" = "0" ] || fail "full screen picture differs in $diff pixels"

# A window made larger: 160 x 120 in 500 x 400 scales by 3 (480 x 360) in
# the middle.
program 160 120 4 0 > scaled.qasm
"$@" --png scaled.png --frames 3 scaled.qasm > scaled_headless.out 2>&1 || fail "scaled headless"
window_run scaled.qasm larger "$@"
[ "$ww" = 500 ] && [ "$wh" = 400 ] || fail "window not made larger: ${ww}x$wh"
convert-im6.q16 png:scaled.png -scale 300% scaled3.png
diff=$(compare -metric AE "xwd:scaled.qasm.xwd[480x360+10+20]" png:scaled3.png null: 2>&1)
[ "$diff" = "0" ] || fail "scaled picture differs in $diff pixels"
# A screen larger than the display: refused with a message, nothing shown.
printf '        OPEN_SCREEN 2000, 1000, 4, 0\n        PRINT "opened"\nloop:   FRAME\n        JUMP loop\n' > big.qasm
"$@" big.qasm > big.out 2>&1 && fail "a screen larger than the display was opened"
sed -i 's/\r$//' big.out
grep -q "stopped: OPEN_SCREEN: a screen of 2000 x 1000 does not fit the display of 1024 x 768" big.out ||
    { cat big.out; fail "no message for a screen larger than the display"; }
! grep -q '^opened' big.out || fail "the program went on after its screen was refused"
echo "1 passed, 0 failed"
