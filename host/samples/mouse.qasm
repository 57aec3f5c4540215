; The mouse in a window: a pointer box follows the mouse, each press of a
; button leaves a dot and prints where it was. The window's close button
; ends the program.
.slice 2000

        WINDOW  %w
        MOUSE   %m
        INVOKE  Quorb_PositionWindow, %w, 40, 30   ; the real window moves
        INVOKE  Quorb_MouseAquire, %m
        MOVE    %was, 0
        CLS     0x203040
        SCREEN  %screen
        IMAGE   %canvas, 640, 480, 2          ; the dots stay here
        SURFACE %canvas
        CLS     0x203040
        SURFACE %screen

loop:   INVOKE  Quorb_MouseUpdateInputState, %m
        INVOKE_TO %x, Quorb_MouseX, %m
        INVOKE_TO %y, Quorb_MouseY, %m
        INVOKE_TO %b, Quorb_MouseButton, %m
        AND     %down, %b, 1
        GT      %press, %down, %was           ; pressed since the last frame
        MOVE    %was, %down
        JUMP_IF_ZERO %press, draw
        PRINT   "press", %x, %y
        SURFACE %canvas
        CIRCLE  %x, %y, 6, 0xF0C040, 0
        SURFACE %screen
draw:   BLIT    %canvas, 0, 0, 0
        SUB     %x1, %x, 4
        SUB     %y1, %y, 4
        ADD     %x2, %x, 5
        ADD     %y2, %y, 5
        BOX     %x1, %y1, %x2, %y2, 0xFFFFFF, 2
        FRAME
        INVOKE_TO %close, Quorb_GetWindowClose, %w
        JUMP_IF_ZERO %close, loop
        PRINT   "closed"
        END
