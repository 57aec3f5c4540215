' Gem Run: steer the ship with the mouse, catch the falling gems, keep clear
' of the rocks. Three rocks and the game is over; a click starts it again.
' The window's close button ends the program.
'
' The same game as game.qasm, written in BASIC: it plays exactly as that one
' does, frame for frame. What it shows of the libraries: pictures loaded
' from the PNG files beside it, a tile map whose level is read from
' level.txt, pixel-exact collisions through textured span buffers, and
' sprite draw modes (the ship flashes through a tint effect when it is hit).

Const Things = 6, Magenta = &HFF00FF

Global scr, ship, gem, rock, digits
Global shipPx, shipPitch, gemPx, gemPitch, rockPx, rockPitch, format
Global verts, spansA, spansB, rect
Global seed, score, lives, flash
Global sx, sy, px, pitch, pf
' the game-over words, a letter of boxes each
Global letters(21)
' the falling things: position, speed (pixels a frame) and kind (0 gem, 1 rock)
Global tx(Things - 1), ty(Things - 1), tv(Things - 1), tk(Things - 1)

w = Window()
SetWindowTitle w, "Gem Run"
m = Mouse()
MouseAquire m
scr = Screen()

' ---- pictures -------------------------------------------------------------
ship = LoadImage("ship.png")
gem = LoadImage("gem.png")
rock = LoadImage("rock.png")
tiles = LoadImage("tiles.png")
digits = LoadImage("digits.png")
If ship * gem * rock * tiles * digits = 0 Then
  Print "cannot load the pictures beside the program"
  End
EndIf

' Work memory: a vertex buffer, two textured span buffers and a rectangle.
memory = Alloc(8192)
base = BankPtr(memory)
verts = base
spansA = base + 256
spansB = base + 2048
rect = base + 3840

' Where each sprite's pixels are, for the span buffers and the draw modes.
pixels ship: shipPx = px: shipPitch = pitch: format = pf
pixels gem: gemPx = px: gemPitch = pitch
pixels rock: rockPx = px: rockPitch = pitch

' The ship's flash: masked, with the effect colour added to every texel.
shipDesc = AllocSurfaceDesc(format, shipPx, shipPitch, 32, 32)
SetSurfaceDescMaskColour shipDesc, Magenta
flashMode = TPD_BuildSpriteDrawMode(&H1001, &HFFFFFF, &HA03020, 0)

' ---- the tile map: level 0 of a map, read from level.txt ------------------
map = MapCreate(0, 0)
MapCreateLevel map, 0, 20, 15, 0
cells = BankPtr(PeekINT(MapGetLevelPtr(map, 0) + 20))
file = FileOpen("level.txt")
If file = 0 Then
  Print "cannot read level.txt"
  End
EndIf
For cy = 0 To 14
  For cx = 0 To 19
    Do
      ch = FileReadB(file, -1)
    Loop While ch < 32                 ' line ends
    Select Case ch
    Case 126: tile = 1                 ' '~' water
    Case 58: tile = 2                  ' ':' sand
    Case 42: tile = 3                  ' '*' flowers
    Case Else: tile = 0                ' '.' grass
    End Select
    PokeINT cells + (cy * 21 + cx) * 4, tile   ' rows of width + 1 cells
  Next
Next
FileClose file

' The map drawn once into a background image, a tile per cell.
back = MakeImage(640, 480, 2)
UseSurface back
For cy = 0 To 14
  For cx = 0 To 19
    tile = PeekINT(cells + (cy * 21 + cx) * 4)
    PokeIntRect rect, tile * 32, 0, tile * 32 + 32, 32
    ImageBltRect tiles, rect, cx * 32, cy * 32, 0
  Next
Next
UseSurface scr

' GAME OVER, CLICK TO PLAY
Data 488158254, 589284910, 588830577, 1041284159, 0, 488162862, 145278513, 1041284159, 580372015
Data 487622190, 1041269793, 474091662, 487622190, 588553521, 0, 138547359, 488162862, 0
Data 35112495, 1041269793, 589284910, 138553905
For k = 0 To 21: Read letters(k): Next

' ---- the game -------------------------------------------------------------
seed = 2024
newGame
was = 1
Do
  restarted = 0
  MouseUpdateInputState m
  down = MouseButton(m) And 1
  click = down > was
  was = down
  sx = MouseX(m) - 16                  ' the ship is centred on the mouse
  sy = MouseY(m) - 16
  Blit back, 0, 0, 0
  If lives = 0 Then
    drawScore
    Ink 150
    Box 0, 0, 640, 480, 0, 18
    Ink 255
    Box 140, 176, 500, 296, &HF0E0A0, 1
    gameOverWords &HF0E0A0
    If click Then
      newGame
      was = 1                          ' a held button starts nothing
      restarted = 1
    EndIf
  Else
    For i = 0 To Things - 1
      ty(i) = ty(i) + tv(i)
      If ty(i) >= 480 Then
        spawn i
      Else
        If tk(i) Then Blit rock, tx(i), ty(i), 1 Else Blit gem, tx(i), ty(i), 1
        If collide(i) Then
          If tk(i) = 0 Then
            score = score + 1
            Print "gem, score "; score
            spawn i
          ElseIf flash <= 0 Then       ' still flashing: no second hit
            lives = lives - 1
            Print "hit by a rock, lives "; lives
            flash = 40
            spawn i
          EndIf
        EndIf
      EndIf
    Next
    ' The ship: plain, or every other four frames of a flash in its draw mode.
    drawShip shipDesc, flashMode
    drawScore
  EndIf
  ' a new game starts at once, without showing the frame of the click
  If Not restarted Then Frame
Loop Until GetWindowClose(w)
Print "score "; score
TPD_Free flashMode                     ' the graphics library's records
FreeSurfaceDesc shipDesc
End

' ---- procedures -----------------------------------------------------------

' px, pitch, pf: the pixels, pitch and pixel format of an image (its FX
' buffer, read under a lock).
Sub pixels(image)
  LockSurface image
  px = SurfacePTR(image)
  pitch = SurfacePitch(image)
  pf = SurfaceFormat(image)
  UnLockSurface image
End Sub

Sub newGame()
  score = 0
  lives = 3
  flash = 0
  For i = 0 To Things - 1: spawn i: Next
End Sub

' Thing i starts again above the screen.
Sub spawn(i)
  tx(i) = random() Mod 600 + 8         ' 8 .. 607
  ty(i) = -40 - random() Mod 300       ' -339 .. -40
  tv(i) = random() Mod 4 + 2           ' 2 .. 5 pixels a frame
  tk(i) = random() Mod 10 > 6          ' three in ten are rocks
End Sub

' Whether the ship and thing i touch, by the pixels that their mask colour
' leaves transparent. Boxes first; span buffers only when they overlap.
Function collide(i)
  size = 16
  If tk(i) Then size = 24
  If sx > tx(i) + size Or sy > ty(i) + size Or tx(i) > sx + 32 Or ty(i) > sy + 32 Then Return 0
  quad sx, sy, 32, 32
  SetSrcBuffer shipPx, shipPitch, format
  SpanBufferCollisionPolygon verts, 4, spansA, Magenta
  quad tx(i), ty(i), size, size
  If tk(i) Then SetSrcBuffer rockPx, rockPitch, format Else SetSrcBuffer gemPx, gemPitch, format
  SpanBufferCollisionPolygon verts, 4, spansB, Magenta
  Return CompareTexturedSpans(spansA, spansB)
End Function

' 0 .. 32767
Function random()
  seed = seed * 1103515245 + 12345
  Return (seed And &H7FFFFFFF) \ 65536
End Function

' The vertex buffer holds the rectangle x, y, w x h with its texture corners
' (x at 0, y at 32, u at 64, v at 96 bytes).
Sub quad(x, y, w, h)
  PokeIntRect verts, x, x + w, x + w, x
  PokeIntRect verts + 32, y, y, y + h, y + h
  PokeIntRect verts + 64, 0, w - 1, w - 1, 0
  PokeIntRect verts + 96, 0, 0, h - 1, h - 1
End Sub

' The ship at sx, sy; while it flashes, every other four frames through its
' sprite draw mode onto the locked screen.
Sub drawShip(desc, mode)
  If flash <> 0 Then
    flash = flash - 1
    If flash And 4 Then
      LockSurface scr
      SetBuffer SurfacePTR(scr), SurfacePitch(scr), SurfaceFormat(scr)
      SetBufferViewPort 0, 0, 640, 480
      DrawTexture desc, sx, sy, mode
      UnLockSurface scr
      Return
    EndIf
  EndIf
  Blit ship, sx, sy, 1
End Sub

' Four digits at the top left, the lives left as ships at the right.
Sub drawScore()
  n = score
  For k = 3 To 0 Step -1
    d = n Mod 10
    n = n \ 10
    PokeIntRect rect, d * 8, 0, d * 8 + 8, 12
    ImageBltRect digits, rect, k * 10 + 12, 12, 1
  Next
  For k = 0 To lives - 1
    Blit ship, 596 - k * 36, 6, 1
  Next
End Sub

' "GAME OVER" and "CLICK TO PLAY" in letters of boxes.
Sub gameOverWords(colour)
  For k = 0 To 8
    glyph letters(k), 158 + k * 36, 196, 6, colour
  Next
  For k = 0 To 12
    glyph letters(9 + k), 203 + k * 18, 262, 3, colour
  Next
End Sub

' A letter of 5 x 6 boxes: bit 5 * row + column set where it is drawn, from
' the top left (0 is a space).
Sub glyph(bits, x, y, size, colour)
  For row = 0 To 5
    For col = 0 To 4
      If bits And 1 Then Box x + col * size, y + row * size, x + col * size + size, y + row * size + size, colour, 2
      bits = bits \ 2
    Next
  Next
End Sub
