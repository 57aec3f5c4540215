; The keyboard beside the mouse: prints each change of key A (30), each
; frame's presses of A, every character typed and every key pressed, in
; order, and where the mouse was pressed. The close button ends it.
        OPEN_SCREEN 320, 240, 4, 0
        WINDOW  %w
        MOUSE   %m
        INVOKE  Quorb_MouseAquire, %m
        MOVE    %was, 0
        MOVE    %held, 0
loop:   CLS     0x203040
        FRAME
        INVOKE  Quorb_MouseUpdateInputState, %m
        INVOKE_TO %b, Quorb_MouseButton, %m
        AND     %b, %b, 1
        GT      %press, %b, %held
        MOVE    %held, %b
        JUMP_IF_ZERO %press, keys
        INVOKE_TO %x, Quorb_MouseX, %m
        INVOKE_TO %y, Quorb_MouseY, %m
        PRINT   "press", %x, %y
keys:   KEY_HIT %h, 30
        JUMP_IF_ZERO %h, down
        PRINT   "hit A", %h
down:   KEY_DOWN %d, 30
        NE      %c, %d, %was
        MOVE    %was, %d
        JUMP_IF_ZERO %c, chars
        PRINT   "down A", %d
chars:  GET_CHAR $c
        LEN     %n, $c
        JUMP_IF_ZERO %n, codes
        PRINT   "char", $c
        JUMP    chars
codes:  GET_KEY %k
        JUMP_IF_ZERO %k, close
        PRINT   "key", %k
        JUMP    codes
close:  INVOKE_TO %cl, Quorb_GetWindowClose, %w
        JUMP_IF_ZERO %cl, loop
        PRINT   "closed"
        END
