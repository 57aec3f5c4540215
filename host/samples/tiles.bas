' A scrolling tile map: a world of 64 x 48 tiles of 32 pixels, much larger
' than the screen, drawn a screen at a time from four tile images made at
' the start. The view drifts round the world by itself; hold the left
' button and move the mouse to drag it, or steer it with the arrow keys,
' instead; where it is shows in text at the bottom left. Escape or the
' window's close button ends it.

Const Tile = 32, Cols = 64, Rows = 48
Const ViewW = 640, ViewH = 480
Const KeySpeed = 8                     ' pixels a frame under the arrow keys
Const Grass = 0, Water = 1, Sand = 2, Stone = 3

Global world(Cols - 1, Rows - 1)

w = Window()
SetWindowTitle w, "Tiles"
m = Mouse()
MouseAquire m
scr = Screen()

' ---- the tiles --------------------------------------------------------------
Dim images(3)
For k = 0 To 3
  images(k) = MakeImage(Tile, Tile, 2)
  UseSurface images(k)
  Select Case k
  Case Grass
    Cls &H2E6B2E
    For d = 0 To 5: Dot (d * 11) Mod Tile, (d * 7 + 3) Mod Tile, &H3F8F3F, 1: Next
  Case Water
    ShadeBox 0, 0, Tile, Tile, &H1E3C8C, &H2850A8, &H1E3C8C, &H14306E
    Line 4, 10, 14, 8, &H6080D0, 1
    Line 16, 22, 27, 20, &H6080D0, 1
  Case Sand
    Cls &HC8B070
    Dot 5, 5, &HA89050, 1: Dot 20, 12, &HA89050, 1: Dot 12, 25, &HA89050, 1
  Case Stone
    Cls &H707070
    Box 1, 1, Tile - 1, Tile - 1, &H505050, 1
    Box 4, 4, 15, 15, &H8A8A8A, 2
    Box 17, 17, 28, 28, &H8A8A8A, 2
  End Select
Next
UseSurface scr

' ---- the world: lakes ringed by sand, a stone wall, grass elsewhere --------
For y = 0 To Rows - 1
  For x = 0 To Cols - 1
    world(x, y) = Grass
  Next
Next
Data 12, 10, 6, 40, 30, 9, 52, 8, 5, 20, 38, 4
For lake = 1 To 4
  Read cx, cy, r
  For y = cy - r - 1 To cy + r + 1
    For x = cx - r - 1 To cx + r + 1
      If x >= 0 And x < Cols And y >= 0 And y < Rows Then
        d = (x - cx) * (x - cx) + (y - cy) * (y - cy)
        If d <= r * r Then
          world(x, y) = Water
        ElseIf d <= (r + 1) * (r + 1) Then
          world(x, y) = Sand
        EndIf
      EndIf
    Next
  Next
Next
For x = 4 To Cols - 5
  If x Mod 9 <> 0 Then world(x, 24) = Stone
Next

' ---- scrolling ------------------------------------------------------------
maxX = Cols * Tile - ViewW
maxY = Rows * Tile - ViewH
camX = 0: camY = 0
dx = 2: dy = 1
dragging = 0
frames = 0
Do
  MouseUpdateInputState m
  If KeyHit(KeyEscape) Then Exit Do
  keyX = KeyDown(KeyArrowRight) - KeyDown(KeyArrowLeft)
  keyY = KeyDown(KeyArrowDown) - KeyDown(KeyArrowUp)
  If MouseButton(m) And 1 Then
    ' dragging: the world moves with the mouse
    camX = camX - MouseMoveX(m)
    camY = camY - MouseMoveY(m)
    dragging = 1
  ElseIf keyX Or keyY Then
    camX = camX + keyX * KeySpeed
    camY = camY + keyY * KeySpeed
  Else
    If dragging Then dragging = 0: Print "dragged to "; camX; ", "; camY
    camX = camX + dx
    camY = camY + dy
    If camX <= 0 Or camX >= maxX Then dx = -dx
    If camY <= 0 Or camY >= maxY Then dy = -dy
  EndIf
  If camX < 0 Then camX = 0
  If camX > maxX Then camX = maxX
  If camY < 0 Then camY = 0
  If camY > maxY Then camY = maxY

  ' only the tiles that reach into the view
  firstX = camX \ Tile: firstY = camY \ Tile
  For ty = firstY To firstY + ViewH \ Tile
    For tx = firstX To firstX + ViewW \ Tile
      If tx < Cols And ty < Rows Then Blit images(world(tx, ty)), tx * Tile - camX, ty * Tile - camY, 0
    Next
  Next
  ' a small map of the whole world at the top right, and where the view is
  Box ViewW - Cols - 12, 8, ViewW - 8, Rows + 12, &H000000, 2
  For y = 0 To Rows - 1 Step 2
    For x = 0 To Cols - 1 Step 2
      Select Case world(x, y)
      Case Water: c = &H2850A8
      Case Sand: c = &HC8B070
      Case Stone: c = &H909090
      Case Else: c = &H2E6B2E
      End Select
      Box ViewW - Cols - 10 + x, 10 + y, ViewW - Cols - 8 + x, 12 + y, c, 2
    Next
  Next
  vx = ViewW - Cols - 10 + camX \ Tile
  vy = 10 + camY \ Tile
  Box vx, vy, vx + ViewW \ Tile, vy + ViewH \ Tile, &HFFFFFF, 1
  ' where the view is, in text over a shadow
  where$ = "VIEW " + Str$(camX) + ", " + Str$(camY)
  Text 11, ViewH - 23, where$, &H000000, DrawSolid
  Text 10, ViewH - 24, where$, &HFFFFFF, DrawSolid
  Frame
  frames = frames + 1
Loop Until GetWindowClose(w)
Print "frames: "; frames; ", view at "; camX; ", "; camY
