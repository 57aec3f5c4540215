' Gem Run: steer the ship with the mouse or the arrow keys, catch the
' falling gems, keep clear of the rocks. Three rocks and the game is over; a
' click, Space or Enter starts it again. Escape or the window's close button
' ends the program.
'
' The same game as game.qasm, written in BASIC: it plays exactly as that one
' does, frame for frame. What it shows of the libraries: pictures loaded
' from the PNG files beside it, a tile map whose level is read from
' level.txt, pixel-exact collisions through textured span buffers, and
' sprite draw modes (the ship flashes through a tint effect when it is hit).
' Of the runner: the score in text, sounds from the WAV files beside it
' (panned to where they happen) and a tune that loops.

Const Width = 640, Height = 480
Const Count = 6                        ' things falling at once
Const StartLives = 3, ShipSpeed = 6    ' the arrow keys move the ship 6 pixels a frame
Const Magenta = &HFF00FF               ' the pictures' transparent colour
' what falls, and the pictures by what they show
Const Gem = 0, Rock = 1, Ship = 2
' what a frame leads to
Const Playing = 0, Again = 1, Quit = 2

' A picture and where its pixels are, for the span buffers and draw modes.
Type Picture
  image
  pixels
  pitch
  format
  size                                 ' its width and height
EndType

' The player's ship: its centre, and the frames its flash has still to run.
Type Craft
  x
  y
  flash
EndType

' Something falling: its top left, its pixels a frame and what it is.
Type Thing
  x
  y
  speed
  kind                                 ' Gem or Rock
EndType

Global pictures(Ship) As Picture
Global falling(Count - 1) As Thing
Global hero As Craft
' A thing while it moves: copied out of falling() and back, since a
' procedure takes a record variable, not an element of an array of records.
Global current As Thing
Global scr, win, mouseRecord, back, shipDesc, flashMode
Global verts, spansA, spansB
Global catchSound, crashSound
Global seed, score, lives, was

win = Window()
SetWindowTitle win, "Gem Run"
mouseRecord = Mouse()
MouseAquire mouseRecord
scr = Screen()

' ---- pictures -------------------------------------------------------------
Data "ship.png", Ship, 32, "gem.png", Gem, 16, "rock.png", Rock, 24
ok = 1
For n = 1 To 3
  Read file$, which
  Read pictures(which).size
  pictures(which).image = LoadImage(file$)
  ok = ok * pictures(which).image
Next
tiles = LoadImage("tiles.png")
If ok * tiles = 0 Then
  Print "cannot load the pictures beside the program"
  End
EndIf

' ---- sounds: a game without them plays on in silence ------------------------
catchSound = LoadSound("catch.wav")
crashSound = LoadSound("crash.wav")
PlayMusic LoadSound("music.wav"), 35

' Work memory: a vertex buffer, two textured span buffers and a rectangle.
memory = Alloc(8192)
base = BankPtr(memory)
verts = base
spansA = base + 256
spansB = base + 2048
rect = base + 3840

For n = Gem To Ship
  findPixels n
Next

' The ship's flash: masked, with the effect colour added to every texel.
shipDesc = AllocSurfaceDesc(pictures(Ship).format, pictures(Ship).pixels, pictures(Ship).pitch, 32, 32)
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
    Select Case Chr$(ch)
    Case "~": tile = 1                 ' water
    Case ":": tile = 2                 ' sand
    Case "*": tile = 3                 ' flowers
    Case Else: tile = 0                ' grass
    End Select
    PokeINT cells + (cy * 21 + cx) * 4, tile   ' rows of width + 1 cells
  Next
Next
FileClose file

' The map drawn once into a background image, a tile per cell.
back = MakeImage(Width, Height, 2)
UseSurface back
For cy = 0 To 14
  For cx = 0 To 19
    tile = PeekINT(cells + (cy * 21 + cx) * 4)
    PokeIntRect rect, tile * 32, 0, tile * 32 + 32, 32
    ImageBltRect tiles, rect, cx * 32, cy * 32, 0
  Next
Next
UseSurface scr

' ---- the game ---------------------------------------------------------------
seed = 2024
Do
  newGame
  Do
    state = play()
    If state = Playing Then
      Frame
      If GetWindowClose(win) Then state = Quit
    EndIf
  Loop While state = Playing           ' a new game starts without a frame between
Loop Until state = Quit
Print "score "; score
TPD_Free flashMode                     ' the graphics library's records
FreeSurfaceDesc shipDesc
End

' ---- procedures -----------------------------------------------------------

' The pixels, pitch and pixel format of picture k (its FX buffer, read under
' a lock).
Sub findPixels(k)
  image = pictures(k).image
  LockSurface image
  pictures(k).pixels = SurfacePTR(image)
  pictures(k).pitch = SurfacePitch(image)
  pictures(k).format = SurfaceFormat(image)
  UnLockSurface image
End Sub

Sub newGame()
  score = 0
  lives = StartLives
  hero.flash = 0
  was = 1                              ' a held button starts nothing
  hero.x = Width \ 2
  hero.y = Height \ 2
  For i = 0 To Count - 1
    spawn current
    falling(i) = current
  Next
End Sub

' One frame of the game, drawn on the screen; what it leads to.
Function play()
  MouseUpdateInputState mouseRecord
  down = MouseButton(mouseRecord) And 1
  click = down > was
  was = down
  click = click Or KeyHit(KeySpace) Or KeyHit(KeyEnter)
  If KeyHit(KeyEscape) Then Return Quit
  steer
  Blit back, 0, 0, 0
  If lives = 0 Then
    drawScore
    Ink 150
    Box 0, 0, Width, Height, &H000000, 18
    Ink 255
    Box 220, 200, 420, 280, &HF0E0A0, 1
    centred "GAME OVER", 220, &HF04030
    centred "click to play again", 248, &HF0E0A0
    If click Then Return Again
  Else
    For i = 0 To Count - 1
      current = falling(i)
      fall current
      falling(i) = current
    Next
    drawShip
    drawScore
  EndIf
  Return Playing
End Function

' The ship goes where the mouse went; the arrow keys move it, and it stays
' on the screen.
Sub steer()
  If MouseMoveX(mouseRecord) Or MouseMoveY(mouseRecord) Then
    hero.x = MouseX(mouseRecord)
    hero.y = MouseY(mouseRecord)
  EndIf
  hero.x = within(hero.x + (KeyDown(KeyArrowRight) - KeyDown(KeyArrowLeft)) * ShipSpeed, Width - 1)
  hero.y = within(hero.y + (KeyDown(KeyArrowDown) - KeyDown(KeyArrowUp)) * ShipSpeed, Height - 1)
End Sub

Function within(v, most)
  If v < 0 Then Return 0
  If v > most Then Return most
  Return v
End Function

' A thing falls a frame's way: drawn, caught or crashed into, or gone below
' the screen.
Sub fall(t As Thing)
  t.y = t.y + t.speed
  If t.y >= Height Then
    spawn t
    Return
  EndIf
  Blit pictures(t.kind).image, t.x, t.y, 1
  If Not collide(t) Then Return
  Select Case t.kind
  Case Gem
    score = score + 1
    Print "gem, score "; score
    PlaySound catchSound, 70, panOf(t), 0
    spawn t
  Case Rock
    If hero.flash > 0 Then Return      ' still flashing: no second hit
    lives = lives - 1
    Print "hit by a rock, lives "; lives
    PlaySound crashSound, 100, panOf(t), 0
    hero.flash = 40
    spawn t
  End Select
End Sub

' A thing starts again above the screen.
Sub spawn(t As Thing)
  t.x = random() Mod 600 + 8           ' 8 .. 607
  t.y = -40 - random() Mod 300         ' -339 .. -40
  t.speed = random() Mod 4 + 2         ' 2 .. 5 pixels a frame
  If random() Mod 10 > 6 Then t.kind = Rock Else t.kind = Gem   ' three in ten are rocks
End Sub

' 0 .. 32767
Function random()
  seed = seed * 1103515245 + 12345
  Return (seed And &H7FFFFFFF) \ 65536
End Function

' Where a thing's sound comes from: -100 (left) to 100 (right).
Function panOf(t As Thing)
  Return (t.x - 308) * 100 \ 320
End Function

' Whether the ship and a thing touch, by the pixels that their mask colour
' leaves transparent. Boxes first; span buffers only when they overlap.
Function collide(t As Thing)
  Local size = pictures(t.kind).size, sx = hero.x - 16, sy = hero.y - 16
  If sx > t.x + size Or sy > t.y + size Or t.x > sx + 32 Or t.y > sy + 32 Then Return 0
  spans sx, sy, Ship, spansA
  spans t.x, t.y, t.kind, spansB
  Return CompareTexturedSpans(spansA, spansB)
End Function

' The textured spans of picture k drawn at x, y into a span buffer.
Sub spans(x, y, k, buffer)
  Local w = pictures(k).size
  ' the vertex buffer: the corners' x at 0, y at 32, u at 64, v at 96 bytes
  PokeIntRect verts, x, x + w, x + w, x
  PokeIntRect verts + 32, y, y, y + w, y + w
  PokeIntRect verts + 64, 0, w - 1, w - 1, 0
  PokeIntRect verts + 96, 0, 0, w - 1, w - 1
  SetSrcBuffer pictures(k).pixels, pictures(k).pitch, pictures(k).format
  SpanBufferCollisionPolygon verts, 4, buffer, Magenta
End Sub

' The ship, plain or, every other four frames of a flash, through its sprite
' draw mode onto the locked screen.
Sub drawShip()
  Local sx = hero.x - 16, sy = hero.y - 16
  If hero.flash <> 0 Then
    hero.flash = hero.flash - 1
    If hero.flash And 4 Then
      LockSurface scr
      SetBuffer SurfacePTR(scr), SurfacePitch(scr), SurfaceFormat(scr)
      SetBufferViewPort 0, 0, Width, Height
      DrawTexture shipDesc, sx, sy, flashMode
      UnLockSurface scr
      Return
    EndIf
  EndIf
  Blit pictures(Ship).image, sx, sy, 1
End Sub

' The score in text at the top left, over a shadow; the lives left as ships
' at the right.
Sub drawScore()
  Local line$ = "SCORE " + Str$(score)
  Text 13, 11, line$, &H000000, DrawSolid
  Text 12, 10, line$, &HFFF0A0, DrawSolid
  For k = 0 To lives - 1
    Blit pictures(Ship).image, 596 - k * 36, 6, 1
  Next
End Sub

' Words across the middle of the screen, over a shadow.
Sub centred(words$, y, colour)
  Local x = Width \ 2 - TextWidth(words$) \ 2
  Text x + 1, y + 1, words$, &H000000, DrawSolid
  Text x, y, words$, colour, DrawSolid
End Sub
