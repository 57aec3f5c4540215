#!/usr/bin/env bash
# The quorb command as a process: a program that pokes a bad address is
# caught and reported with its source line and code offset, with what it
# printed before kept and the crash status (3); the same from its compiled
# file, which names the line through its line table; --help and --version;
# on Linux, a run with no display says so in the runner's words only.
#
#   command_test.sh WORKDIR linux|windows QUORB [QUORB ARGS...]
set -u
work=$1 system=$2
shift 2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; cat out.txt err.txt 2>/dev/null; failed=1; }

cat > crash.qasm <<'PROGRAM'
; a raw poke at an address no program owns
        PRINT   "before"
        MOVE    %address, 16
        INVOKE  Quorb_PokeINT, %address, 5
        PRINT   "after"
PROGRAM

check_crash() {  # the command line
    "$@" > out.txt 2> err.txt
    status=$?
    tr -d '\r' < err.txt > err.clean
    [ $status -eq 3 ] || fail "${*: -1}: status $status, not 3"
    grep -q '^crash.qasm:4: the program crashed: a memory access fault' err.clean || fail "${*: -1}: no report of line 4"
    grep -q 'at address 0x00000010' err.clean || fail "${*: -1}: the address is not named"
    grep -q 'at code offset 9' err.clean || fail "${*: -1}: the code offset is not named"
    grep -q '^before' out.txt || fail "${*: -1}: the output before the crash was lost"
    grep -q '^after' out.txt && fail "${*: -1}: the program went on after the crash"
}
cmd=("$@")
check_crash "${cmd[@]}" run crash.qasm
"${cmd[@]}" build crash.qasm -o crash.qrb > out.txt 2> err.txt || fail "build: status $?"
mv crash.qasm elsewhere.qasm  # the compiled file runs without its source
check_crash "${cmd[@]}" run crash.qrb

# The same from BASIC: the line table of the compiled source names the line.
cat > poke.bas <<'PROGRAM'
Print "before"
address = 16
PokeINT address, 5
Print "after"
PROGRAM
"${cmd[@]}" run poke.bas > out.txt 2> err.txt
status=$?
tr -d '\r' < err.txt > err.clean
[ $status -eq 3 ] || fail "poke.bas: status $status, not 3"
grep -q '^poke.bas:3: the program crashed: a memory access fault' err.clean || fail "poke.bas: no report of line 3"
grep -q '^before' out.txt || fail "poke.bas: the output before the crash was lost"

"${cmd[@]}" --help > out.txt 2> err.txt || fail "--help: status $?"
grep -q 'usage: quorb run' out.txt || fail "--help printed no usage"
"${cmd[@]}" --version > out.txt 2> err.txt || fail "--version: status $?"
grep -q '^quorb [0-9]' out.txt || fail "--version printed no version"
"${cmd[@]}" > out.txt 2> err.txt
[ $? -eq 2 ] || fail "no arguments: not the usage status"

if [ "$system" = linux ]; then
    printf 'CLS 0x00FF00\nFRAME\nEND\n' > green.qasm
    env -u DISPLAY -u WAYLAND_DISPLAY "${cmd[@]}" run green.qasm > out.txt 2> err.txt || fail "no display: status $?"
    grep -q '^-- no window (no display): running headless' out.txt || fail "no display: not said"
    [ -s err.txt ] && fail "no display: messages besides the runner's own"
    [ -f green.png ] || fail "no display: no picture"
fi

[ $failed -eq 0 ] && echo "1 passed, 0 failed"
exit $failed
