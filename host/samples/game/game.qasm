; Gem Run: steer the ship with the mouse or the arrow keys, catch the
; falling gems, keep clear of the rocks. Three rocks and the game is over; a
; click, Space or Enter starts it again. Escape or the window's close button
; ends the program.
;
; What it shows of the libraries: pictures loaded from the PNG files beside
; it, a tile map whose level is read from level.txt, pixel-exact collisions
; through textured span buffers, and sprite draw modes (the ship flashes
; through a tint effect when it is hit). Of the runner: the score in text,
; sounds from the WAV files beside it (panned to where they happen) and a
; tune that loops.
.slice 50000
.stack 64

        WINDOW  %window
        INVOKE  Quorb_SetWindowTitle, %window, "Gem Run"
        MOUSE   %mouse
        INVOKE  Quorb_MouseAquire, %mouse
        SCREEN  %screen

; ---- pictures -----------------------------------------------------------
        LOAD_IMAGE %ship, "ship.png"
        LOAD_IMAGE %gem, "gem.png"
        LOAD_IMAGE %rock, "rock.png"
        LOAD_IMAGE %tiles, "tiles.png"
        MUL     %ok, %ship, %gem
        MUL     %ok, %ok, %rock
        MUL     %ok, %ok, %tiles
        JUMP_IF_ZERO %ok, no_pictures

; ---- sounds: a game without them plays on in silence -----------------------
        LOAD_SOUND %catch, "catch.wav"
        LOAD_SOUND %crash, "crash.wav"
        LOAD_SOUND %tune, "music.wav"
        PLAY_MUSIC %tune, 35

; Work memory: a vertex buffer, two textured span buffers, a rectangle and
; the falling things (x, y, speed, kind: 16 bytes each).
        INVOKE_TO %mem, VM_Alloc, 8192
        INVOKE_TO %base, VM_BankPtr, %mem
        MOVE    %verts, %base
        ADD     %spans_a, %base, 256
        ADD     %spans_b, %base, 2048
        ADD     %rect, %base, 3840
        ADD     %things, %base, 4096
        MOVE    %count, 6

; Where each sprite's pixels are, for the span buffers and the draw modes.
        MOVE    %img, %ship
        GOSUB   pixels
        MOVE    %ship_px, %px
        MOVE    %ship_pitch, %pitch
        MOVE    %fmt, %pf
        MOVE    %img, %gem
        GOSUB   pixels
        MOVE    %gem_px, %px
        MOVE    %gem_pitch, %pitch
        MOVE    %img, %rock
        GOSUB   pixels
        MOVE    %rock_px, %px
        MOVE    %rock_pitch, %pitch

; The ship's flash: masked, with the effect colour added to every texel.
        INVOKE_TO %ship_desc, Olvane_AllocSurfaceDesc, %fmt, %ship_px, %ship_pitch, 32, 32
        INVOKE  Olvane_SetSurfaceDescMaskColour, %ship_desc, 0xFF00FF
        INVOKE_TO %flash_mode, TPD_BuildSpriteDrawMode, 0x1001, 0xFFFFFF, 0xA03020, 0

; ---- the tile map: level 0 of a map, read from level.txt ----------------
        INVOKE_TO %map, Quorb_MapCreate, 0, 0
        INVOKE  Quorb_MapCreateLevel, %map, 0, 20, 15, 0
        INVOKE_TO %level, Quorb_MapGetLevelPtr, %map, 0
        ADD     %t, %level, 20
        INVOKE_TO %cells, Quorb_PeekINT, %t
        INVOKE_TO %cells, VM_BankPtr, %cells
        INVOKE_TO %file, VM_FileOpen, "level.txt"
        JUMP_IF_ZERO %file, no_level
        MOVE    %cy, 0
read_row:
        MOVE    %cx, 0
read_cell:
        INVOKE_TO %ch, VM_FileReadB, %file, -1
        JUMP_IF_LT %ch, 32, read_cell           ; line ends
        MOVE    %tile, 0                         ; '.' grass
        EQ      %t, %ch, 126                     ; '~' water
        JUMP_IF_ZERO %t, not_water
        MOVE    %tile, 1
not_water:
        EQ      %t, %ch, 58                      ; ':' sand
        JUMP_IF_ZERO %t, not_sand
        MOVE    %tile, 2
not_sand:
        EQ      %t, %ch, 42                      ; '*' flowers
        JUMP_IF_ZERO %t, not_flowers
        MOVE    %tile, 3
not_flowers:
        MUL     %t, %cy, 21                      ; rows of width + 1 cells
        ADD     %t, %t, %cx
        MUL     %t, %t, 4
        ADD     %t, %t, %cells
        INVOKE  Quorb_PokeINT, %t, %tile
        ADD     %cx, %cx, 1
        JUMP_IF_LT %cx, 20, read_cell
        ADD     %cy, %cy, 1
        JUMP_IF_LT %cy, 15, read_row
        INVOKE  VM_FileClose, %file

; The map drawn once into a background image, a tile per cell.
        IMAGE   %back, 640, 480, 2
        SURFACE %back
        MOVE    %cy, 0
draw_row:
        MOVE    %cx, 0
draw_cell:
        MUL     %t, %cy, 21
        ADD     %t, %t, %cx
        MUL     %t, %t, 4
        ADD     %t, %t, %cells
        INVOKE_TO %tile, Quorb_PeekINT, %t
        MUL     %rx, %tile, 32
        ADD     %rx2, %rx, 32
        INVOKE  Quorb_PokeIntRect, %rect, %rx, 0, %rx2, 32
        MUL     %x, %cx, 32
        MUL     %y, %cy, 32
        INVOKE  Quorb_ImageBltRect, %tiles, %rect, %x, %y, 0
        ADD     %cx, %cx, 1
        JUMP_IF_LT %cx, 20, draw_cell
        ADD     %cy, %cy, 1
        JUMP_IF_LT %cy, 15, draw_row
        SURFACE %screen

; ---- a new game -----------------------------------------------------------
        MOVE    %seed, 2024
new_game:
        MOVE    %score, 0
        MOVE    %lives, 3
        MOVE    %flash, 0
        MOVE    %was, 1                          ; a held button starts nothing
        MOVE    %shipx, 320
        MOVE    %shipy, 240
        MOVE    %i, 0
spawn_all:
        GOSUB   spawn
        ADD     %i, %i, 1
        JUMP_IF_LT %i, %count, spawn_all

; ---- one frame --------------------------------------------------------------
frame:  INVOKE  Quorb_MouseUpdateInputState, %mouse
        INVOKE_TO %mx, Quorb_MouseX, %mouse
        INVOKE_TO %my, Quorb_MouseY, %mouse
        INVOKE_TO %buttons, Quorb_MouseButton, %mouse
        AND     %down, %buttons, 1
        GT      %click, %down, %was
        MOVE    %was, %down
        KEY_HIT %t, 57                           ; Space
        OR      %click, %click, %t
        KEY_HIT %t, 28                           ; Enter
        OR      %click, %click, %t
        KEY_HIT %t, 1                            ; Escape
        JUMP_IF_ZERO %t, steer
        JUMP    quit
; The ship goes where the mouse went; the arrow keys move it 6 pixels a frame.
steer:  INVOKE_TO %dx, Quorb_MouseMoveX, %mouse
        INVOKE_TO %dy, Quorb_MouseMoveY, %mouse
        OR      %t, %dx, %dy
        JUMP_IF_ZERO %t, arrows
        MOVE    %shipx, %mx
        MOVE    %shipy, %my
arrows: KEY_DOWN %t, 205                         ; right
        KEY_DOWN %k, 203                         ; left
        SUB     %t, %t, %k
        MUL     %t, %t, 6
        ADD     %shipx, %shipx, %t
        KEY_DOWN %t, 208                         ; down
        KEY_DOWN %k, 200                         ; up
        SUB     %t, %t, %k
        MUL     %t, %t, 6
        ADD     %shipy, %shipy, %t
        JUMP_IF_GT %shipx, -1, left_ok
        MOVE    %shipx, 0
left_ok:
        JUMP_IF_LT %shipx, 640, right_ok
        MOVE    %shipx, 639
right_ok:
        JUMP_IF_GT %shipy, -1, top_ok
        MOVE    %shipy, 0
top_ok: JUMP_IF_LT %shipy, 480, bottom_ok
        MOVE    %shipy, 479
bottom_ok:
        SUB     %sx, %shipx, 16                  ; the ship is centred on its point
        SUB     %sy, %shipy, 16
        BLIT    %back, 0, 0, 0
        JUMP_IF_ZERO %lives, game_over

        MOVE    %i, 0
each_thing:
        GOSUB   load_thing
        ADD     %ty, %ty, %tv
        JUMP_IF_LT %ty, 480, still_falling
        GOSUB   spawn
        JUMP    next_thing
still_falling:
        GOSUB   store_thing
        MOVE    %timg, %gem
        JUMP_IF_ZERO %tk, is_gem
        MOVE    %timg, %rock
is_gem: BLIT    %timg, %tx, %ty, 1
        GOSUB   collide
        JUMP_IF_ZERO %hit, next_thing
        JUMP_IF_ZERO %tk, caught
        JUMP_IF_GT %flash, 0, next_thing         ; still flashing: no second hit
        SUB     %lives, %lives, 1
        PRINT   "hit by a rock, lives", %lives
        GOSUB   pan_of_thing
        PLAY_SOUND %channel, %crash, 100, %pan, 0
        MOVE    %flash, 40
        GOSUB   spawn
        JUMP    next_thing
caught: ADD     %score, %score, 1
        PRINT   "gem, score", %score
        GOSUB   pan_of_thing
        PLAY_SOUND %channel, %catch, 70, %pan, 0
        GOSUB   spawn
next_thing:
        ADD     %i, %i, 1
        JUMP_IF_LT %i, %count, each_thing

; The ship: plain, or every other four frames of a flash in its draw mode.
        GOSUB   draw_ship
        GOSUB   draw_score
        JUMP    show

game_over:
        GOSUB   draw_score
        INK     150
        BOX     0, 0, 640, 480, 0x000000, 18
        INK     255
        BOX     220, 200, 420, 280, 0xF0E0A0, 1
        MOVE    $words, "GAME OVER"
        MOVE    %y, 220
        MOVE    %colour, 0xF04030
        GOSUB   centred
        MOVE    $words, "click to play again"
        MOVE    %y, 248
        MOVE    %colour, 0xF0E0A0
        GOSUB   centred
        JUMP_IF_ZERO %click, show
        JUMP    new_game

show:   FRAME
        INVOKE_TO %close, Quorb_GetWindowClose, %window
        JUMP_IF_ZERO %close, frame
quit:   PRINT   "score", %score
        INVOKE  TPD_Free, %flash_mode              ; the graphics library's records
        INVOKE  Olvane_FreeSurfaceDesc, %ship_desc
        END

no_pictures:
        PRINT   "cannot load the pictures beside the program"
        END
no_level:
        PRINT   "cannot read level.txt"
        END

; ---- subroutines ------------------------------------------------------------

; pixels: %px, %pitch, %pf of image %img (its FX buffer, read under a lock).
pixels: INVOKE  Quorb_LockSurface, %img
        INVOKE_TO %px, Quorb_SurfacePTR, %img
        INVOKE_TO %pitch, Quorb_SurfacePitch, %img
        INVOKE_TO %pf, Quorb_SurfaceFormat, %img
        INVOKE  Quorb_UnLockSurface, %img
        RETURN

; load_thing / store_thing: thing %i as %tx, %ty, %tv (speed), %tk (0 gem, 1 rock).
load_thing:
        MUL     %at, %i, 16
        ADD     %at, %at, %things
        INVOKE_TO %tx, Quorb_PeekINT, %at
        ADD     %t, %at, 4
        INVOKE_TO %ty, Quorb_PeekINT, %t
        ADD     %t, %at, 8
        INVOKE_TO %tv, Quorb_PeekINT, %t
        ADD     %t, %at, 12
        INVOKE_TO %tk, Quorb_PeekINT, %t
        RETURN
store_thing:
        MUL     %at, %i, 16
        ADD     %at, %at, %things
        INVOKE  Quorb_PokeIntRect, %at, %tx, %ty, %tv, %tk
        RETURN

; random: %r in 0 .. 32767.
random: MUL     %seed, %seed, 1103515245
        ADD     %seed, %seed, 12345
        AND     %r, %seed, 0x7fffffff
        DIV     %r, %r, 65536
        RETURN

; spawn: thing %i starts again above the screen.
spawn:  GOSUB   random
        DIV     %t, %r, 600
        MUL     %t, %t, 600
        SUB     %tx, %r, %t                      ; 0 .. 599
        ADD     %tx, %tx, 8
        GOSUB   random
        DIV     %t, %r, 300
        MUL     %t, %t, 300
        SUB     %ty, %r, %t
        SUB     %ty, -40, %ty                    ; -339 .. -40
        GOSUB   random
        DIV     %t, %r, 4
        MUL     %t, %t, 4
        SUB     %tv, %r, %t
        ADD     %tv, %tv, 2                      ; 2 .. 5 pixels a frame
        GOSUB   random
        DIV     %t, %r, 10
        MUL     %t, %t, 10
        SUB     %t, %r, %t
        GT      %tk, %t, 6                       ; three in ten are rocks
        GOSUB   store_thing
        RETURN

; quad: the vertex buffer holds the rectangle %qx, %qy, %qw x %qh with its
; texture corners (x at 0, y at 32, u at 64, v at 96 bytes).
quad:   ADD     %qx2, %qx, %qw
        ADD     %qy2, %qy, %qh
        SUB     %qu, %qw, 1
        SUB     %qv, %qh, 1
        INVOKE  Quorb_PokeIntRect, %verts, %qx, %qx2, %qx2, %qx
        ADD     %t, %verts, 32
        INVOKE  Quorb_PokeIntRect, %t, %qy, %qy, %qy2, %qy2
        ADD     %t, %verts, 64
        INVOKE  Quorb_PokeIntRect, %t, 0, %qu, %qu, 0
        ADD     %t, %verts, 96
        INVOKE  Quorb_PokeIntRect, %t, 0, 0, %qv, %qv
        RETURN

; collide: %hit is 1 when the ship and thing %i share a pixel that neither
; leaves transparent. Boxes first; span buffers only when they overlap.
collide:
        MOVE    %hit, 0
        MOVE    %tw, 16
        JUMP_IF_ZERO %tk, sized
        MOVE    %tw, 24
sized:  ADD     %t, %tx, %tw
        JUMP_IF_GT %sx, %t, no_hit
        ADD     %t, %ty, %tw
        JUMP_IF_GT %sy, %t, no_hit
        ADD     %t, %sx, 32
        JUMP_IF_GT %tx, %t, no_hit
        ADD     %t, %sy, 32
        JUMP_IF_GT %ty, %t, no_hit
        MOVE    %qx, %sx
        MOVE    %qy, %sy
        MOVE    %qw, 32
        MOVE    %qh, 32
        GOSUB   quad
        INVOKE  Olvane_SetSrcBuffer, %ship_px, %ship_pitch, %fmt
        INVOKE  Olvane_SpanBufferCollisionPolygon, %verts, 4, %spans_a, 0xFF00FF
        MOVE    %qx, %tx
        MOVE    %qy, %ty
        MOVE    %qw, %tw
        MOVE    %qh, %tw
        GOSUB   quad
        JUMP_IF_ZERO %tk, gem_source
        INVOKE  Olvane_SetSrcBuffer, %rock_px, %rock_pitch, %fmt
        JUMP    spans
gem_source:
        INVOKE  Olvane_SetSrcBuffer, %gem_px, %gem_pitch, %fmt
spans:  INVOKE  Olvane_SpanBufferCollisionPolygon, %verts, 4, %spans_b, 0xFF00FF
        INVOKE_TO %hit, Olvane_CompareTexturedSpans, %spans_a, %spans_b
no_hit: RETURN

; draw_ship: the ship at %sx, %sy; while it flashes, every other four frames
; through its sprite draw mode onto the locked screen.
draw_ship:
        JUMP_IF_ZERO %flash, plain_ship
        SUB     %flash, %flash, 1
        AND     %t, %flash, 4
        JUMP_IF_ZERO %t, plain_ship
        INVOKE  Quorb_LockSurface, %screen
        INVOKE_TO %p, Quorb_SurfacePTR, %screen
        INVOKE_TO %pp, Quorb_SurfacePitch, %screen
        INVOKE_TO %pfmt, Quorb_SurfaceFormat, %screen
        INVOKE  Olvane_SetBuffer, %p, %pp, %pfmt
        INVOKE  Olvane_SetBufferViewPort, 0, 0, 640, 480
        INVOKE  Olvane_DrawTexture, %ship_desc, %sx, %sy, %flash_mode
        INVOKE  Quorb_UnLockSurface, %screen
        RETURN
plain_ship:
        BLIT    %ship, %sx, %sy, 1
        RETURN

; pan_of_thing: %pan from the falling thing's place, -100 (left) to 100.
pan_of_thing:
        SUB     %pan, %tx, 308
        MUL     %pan, %pan, 100
        DIV     %pan, %pan, 320
        RETURN

; centred: $words across the middle of the screen at %y in %colour, over a
; shadow.
centred:
        TEXT_WIDTH %w, $words
        DIV     %x, %w, 2
        SUB     %x, 320, %x
        ADD     %x1, %x, 1
        ADD     %y1, %y, 1
        TEXT    %x1, %y1, $words, 0x000000, 2
        TEXT    %x, %y, $words, %colour, 2
        RETURN

; draw_score: the score in text at the top left, over a shadow; the lives
; left as ships at the right.
draw_score:
        STR     $n, %score
        CONCAT  $line, "SCORE ", $n
        TEXT    13, 11, $line, 0x000000, 2
        TEXT    12, 10, $line, 0xFFF0A0, 2
        MOVE    %k, 0
life:   JUMP_IF_LT %k, %lives, one_life
        RETURN
one_life:
        MUL     %x, %k, 36
        SUB     %x, 596, %x
        BLIT    %ship, %x, 6, 1
        ADD     %k, %k, 1
        JUMP    life
