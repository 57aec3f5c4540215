#!/usr/bin/env bash
# The host command on classic programs: standard input read, only the
# program's output on standard output, the diagnostics on standard error,
# the exit status. Windows writes CR LF: the CRs are dropped before comparing.
#   command_test.sh WORKDIR ECHO HOST...
# ECHO is the command's option that echoes the lines read.
set -u
work=$1
echo_option=$2
shift 2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0

# check NAME PROGRAM INPUT STATUS STDOUT [STDERR-PART] [OPTIONS]
check() {
    local name=$1 program=$2 input=$3 status=$4 want=$5 err=${6:-} options=${7:-}
    printf '%s' "$program" > "$name.bas"
    printf '%s' "$input" | "${host[@]}" $options "$name.bas" > "$name.out" 2> "$name.err"
    local got=$?
    tr -d '\r' < "$name.out" > "$name.txt"
    if [ "$got" != "$status" ]; then
        echo "FAIL $name: exit status $got, expected $status"; cat "$name.err"; failures=$((failures + 1)); return
    fi
    if [ "$(cat "$name.txt"; echo .)" != "$(printf '%s' "$want"; echo .)" ]; then
        echo "FAIL $name: output"; echo "--- got"; cat "$name.txt"; echo "--- expected"; printf '%s' "$want"
        failures=$((failures + 1)); return
    fi
    if [ -n "$err" ] && ! tr -d '\r' < "$name.err" | grep -qF -- "$err"; then
        echo "FAIL $name: standard error lacks: $err"; cat "$name.err"; failures=$((failures + 1)); return
    fi
    echo "ok $name"
}
host=("$@")

check input $'10 INPUT "N"; N\n20 PRINT N * 2\n' $'21\n' 0 $'N?  42 \n'
check echo $'10 INPUT "N"; N\n20 PRINT N * 2\n' $'21\n' 0 $'N? 21\n 42 \n' "" "$echo_option"
check end_of_input $'10 INPUT A$\n20 PRINT A$\n30 GOTO 10\n' $'X\n' 0 $'? X\n? \n'
check error $'10 PRINT "A";\n20 PRINT 1 / 0\n' '' 1 $'A\n?Division by zero in 20\n'
check stop $'10 STOP\n' '' 0 $'Break in 10\n'
check compile_error $'10 A = "X"\n' '' 1 '' 'compile_error.bas:1:6: error: Type mismatch'
check warning $'10 IF 0 THEN 99\n20 PRINT "OK"\n' '' 0 $'OK\n' 'warning: Undefined line number 99'

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
