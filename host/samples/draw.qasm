; The demo host's drawing sample: a 640 x 480 stand-in screen, two images
; made for it (one drawn by the software rasteriser, one a DirectDraw
; surface), the VM's drawing commands on all three and a few image effects
; (a faded band, a mirrored and a scaled sprite, a greyed and blurred panel).
; The host writes the screen to a PNG file at the end.
;
; Colours are 0x00RRGGBB. Box, circle and ellipse modes: bit 0 an outline,
; bit 1 a filled box, bits 4 to 15 the draw mode (16 blends by the ink alpha).
.slice 500

        SCREEN  %screen

; the sky: a gradient, dark at the top; the ground below it
        SHADE_BOX 0, 0, 640, 360, 0x101848, 0x101848, 0x6090D0, 0x6090D0
        BOX     0, 360, 640, 480, 0x285A20, 2

; stars: dots at pseudo-random places in the upper sky
        MOVE    %seed, 12345
        MOVE    %n, 1
stars:  MUL     %seed, %seed, 1103515245
        ADD     %seed, %seed, 12345
        AND     %t, %seed, 0x7fffffff
        DIV     %t, %t, 65536            ; 0 .. 32767
        DIV     %q, %t, 640
        MUL     %q, %q, 640
        SUB     %x, %t, %q               ; t mod 640
        DIV     %y, %t, 160              ; 0 .. 204
        DOT     %x, %y, 0xFFFFFF, 1
        NEXT    %n, 200, stars

; rays: a fan of lines from the sun down to the horizon
        MOVE    %rx, 0
rays:   LINE    520, 100, %rx, 360, 0xFFE080, 1
        ADD     %rx, %rx, 40
        JUMP_IF_LT %rx, 641, rays

; the sun: a blended halo, a filled disc, an outline ring
        INK     144
        CIRCLE  520, 100, 72, 0xFFD070, 16
        INK     255
        CIRCLE  520, 100, 44, 0xFFF0A0, 0
        CIRCLE  520, 100, 56, 0xFFE080, 1

; a lake and two blended boxes that overlap
        ELLIPSE 200, 420, 130, 34, 0x3070C0, 0
        ELLIPSE 200, 420, 130, 34, 0xA0C8F0, 1
        INK     128
        BOX     250, 150, 400, 290, 0xE04040, 18
        BOX     320, 200, 470, 330, 0x40E040, 18
        INK     255
        BOX     250, 150, 470, 330, 0xFFFFFF, 1

; an FX image (type 2), drawn by the rasteriser: a ball on the mask colour
        IMAGE   %ball, 48, 48, 2
        SURFACE %ball
        CLS     0xFF00FF
        CIRCLE  24, 24, 22, 0xC02828, 0
        CIRCLE  17, 16, 7, 0xF0A0A0, 0
        CIRCLE  24, 24, 22, 0x400000, 1
        MASK    %ball, 0xFF00FF
; a video image (type 1), a DirectDraw surface: a framed panel
        IMAGE   %panel, 120, 70, 1
        SURFACE %panel
        CLS     0x303848
        BOX     0, 0, 119, 69, 0xE0E0E0, 1
        LINE    0, 0, 119, 69, 0x80A0FF, 1
        LINE    0, 69, 119, 0, 0x80A0FF, 1

; back to the screen: a row of balls blitted with their mask colour
; transparent, the panel once inside the screen and once cut by its edge
        SURFACE %screen
        MOVE    %bx, 16
balls:  BLIT    %ball, %bx, 400, 1
        ADD     %bx, %bx, 64
        JUMP_IF_LT %bx, 640, balls
        BLIT    %panel, 30, 30, 0
        BLIT    %panel, 580, 200, 0

; image effects. A faded band across the sky: the screen's viewport narrowed
; to the band, faded to 45 %, then given back
        VIEWPORT %screen, 0, 300, 640, 340
        FADE    %screen, 45
        VIEWPORT %screen, 0, 0, 640, 480

; a fish (an FX image) swimming right, and its mirror image swimming left
        IMAGE   %fish, 64, 32, 2
        SURFACE %fish
        CLS     0xFF00FF
        ELLIPSE 36, 16, 24, 12, 0xF0A030, 0
        BOX     2, 4, 14, 28, 0xD08020, 2
        CIRCLE  50, 12, 3, 0x000000, 0
        LINE    30, 6, 30, 26, 0x804010, 1
        MASK    %fish, 0xFF00FF
        SURFACE %screen
        BLIT    %fish, 60, 300, 1
        MIRROR  %fish, 1, 0
        BLIT    %fish, 160, 300, 1

; the ball scaled to twice its size, and the panel grey and blurred
        SCALE   %ok, %ball, 2.0, 2.0, 0
        BLIT    %ball, 420, 370, 1
        GREY    %panel
        BLUR    %panel, 9.0
        BLIT    %panel, 30, 120, 0

; a dotted border drawn pixel by pixel
        MOVE    %d, 0
border: DOT     %d, 0, 0xFFFF00, 1
        DOT     %d, 479, 0xFFFF00, 1
        ADD     %d, %d, 4
        JUMP_IF_LT %d, 640, border

        DELETE_IMAGE %ball              ; the host deletes the panel at the end
        DELETE_IMAGE %fish
        STR     $w, %screen
        CONCAT  $msg, "drawn on the screen in bank ", $w
        PRINT   $msg
        END
