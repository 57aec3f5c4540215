; The demo host's sample: text built with the VM's string commands, loops,
; a subroutine, a call with parameters and return values, saved locals
; around a recursive call and a jump table. Every $ variable and every text
; is a string bank of the VM; the host carries out the string instructions
; (and the string MOVE the VM hands back) by calling the VM's string exports.
.stack 64
.slice 40               ; a small budget, so that the run takes several slices

        MOVE    $name, "quorb"
        UPPER   $title, $name
        CONCAT  $title, $title, " VM demo"
        PRINT   $title

; numbers to text: a list of powers of two, built by appending
        MOVE    %p, 1
        MOVE    %e, 0
        MOVE    $list, ""
powers: STR     $t, %p
        CONCAT  $list, $list, $t
        CONCAT  $list, $list, " "
        MUL     %p, %p, 2
        NEXT    %e, 10, powers
        LEN     %len, $list
        PRINT   "powers:", $list
        PRINT   "the list is", %len, "characters long"

; text to numbers: cut the list apart again and add up its numbers
        MOVE    %sum, 0
        MOVE    %from, 1
        MOVE    $space, " "
parse:  INSTR   %gap, $list, $space, %from
        JUMP_IF_ZERO %gap, parsed
        SUB     %n, %gap, %from
        MID     $t, $list, %from, %n
        VAL     %v, $t
        ADD     %sum, %sum, %v
        ADD     %from, %gap, 1
        JUMP    parse
parsed: PRINT   "their sum:", %sum

; fixed-width and hexadecimal forms, floats both ways
        DIGITS  $d, 42, 6
        HEX     $h, 48879
        RIGHT   $h4, $h, 4
        LOWER   $h4, $h4
        PRINT   "42 in six digits:", $d
        PRINT   "48879 in hexadecimal:", $h, "low half:", $h4
        MOVE    #third, 0.333333
        STR     $f, #third
        LEFT    $f, $f, 4
        VAL     #back, $f
        MUL     #back, #back, 3
        PRINT   "a third as text:", $f, "read back, times three:", #back

; comparing strings
        CONCAT  $a, "quo", "rb"
        STR_EQ  %same, $a, $name
        JUMP_IF_FALSE %same, differ
        PRINT   $a, "equals", $name
        JUMP    compared
differ: PRINT   $a, "differs from", $name
compared:

; a counted loop
        PRINT   "counting:"
        MOVE    %i, 1
count:  PRINT   "  i =", %i
        NEXT    %i, 5, count

; a tight loop: the ADD is free, every NEXT uses one cycle of the budget
        MOVE    %total, 0
        MOVE    %k, 1
sum:    ADD     %total, %total, %k
        NEXT    %k, 100, sum
        PRINT   "sum of 1..100 =", %total

; a float loop in steps of 1.0
        MOVE    #x, 0.5
floats: MUL     #half, #x, 0.5
        PRINT   "  x =", #x, "x/2 =", #half
        NEXT    #x, 3, floats

; a subroutine
        MOVE    %n, 12
        GOSUB   square
        PRINT   "12 squared =", %sq

; a call with two parameters and two return values
        CALL    divmod, 2, 47, 5
        POP_VARS %q, %r         ; the first variable takes the value pushed last
        PRINT   "47 = 5 *", %q, "+", %r

; a recursive call that keeps its parameter in saved locals
        CALL    fact, 1, 10
        POP_INT %result
        PRINT   "10! =", %result

; a jump table
        MOVE    %s, 0
select: SELECT_JUMP %s, case0, case1, case2
        JUMP    done            ; the selector left the table
case0:  PRINT   "  case zero"
        JUMP    again
case1:  PRINT   "  case one"
        JUMP    again
case2:  PRINT   "  case two"
again:  INC     %s
        JUMP    select
done:   PRINT   "selector", %s, "is past the table"
        END

square: MUL     %sq, %n, %n
        RETURN

divmod: POP_VARS %b, %a         ; parameters come off last first
        DIV     %dq, %a, %b
        MUL     %t, %dq, %b
        SUB     %dr, %a, %t
        RETURN_VALUES %dr, %dq  ; %dq ends up on top

fact:   POP_INT %fn
        JUMP_IF_GT %fn, 1, deeper
        RETURN_VALUES 1
deeper: SAVE_LOCALS %fn         ; the inner call reuses %fn
        SUB     %fm, %fn, 1
        CALL    fact, 1, %fm
        POP_INT %inner
        RESTORE_LOCALS %fn
        MUL     %fr, %fn, %inner
        RETURN_VALUES %fr
