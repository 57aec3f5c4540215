; The demo host's sample: loops, a subroutine, a call with parameters and
; return values, saved locals around a recursive call, a jump table and a
; string move the VM hands back to the host.
.stack 64
.slice 40               ; a small budget, so that the run takes several slices

        MOVE    $title, "Quorb VM demo"
        PRINT   $title

; a counted loop
        PRINT   "counting:"
        MOVE    %i, 1
count:  PRINT   "  i =", %i
        NEXT    %i, 5, count

; a tight loop: the ADD is free, every NEXT uses one cycle of the budget
        MOVE    %sum, 0
        MOVE    %k, 1
sum:    ADD     %sum, %sum, %k
        NEXT    %k, 100, sum
        PRINT   "sum of 1..100 =", %sum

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
