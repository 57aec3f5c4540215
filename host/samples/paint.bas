' A mouse paint program: hold the left button to paint, click a colour in
' the palette at the top to take it (or press 1 to 9 and 0 for the first
' ten), the right button or C clears the canvas, the wheel or [ and ] make
' the brush larger or smaller. Escape or the window's close button ends it.
'
' The mouse record is read once a frame (MouseUpdateInputState), the keys
' with KeyHit; the strokes stay in a canvas image that is blitted to the
' screen each frame, and the brush outline and its size in text are drawn
' over it.

Const Width = 640, Height = 480, Bar = 40, Swatch = 40
Const Paper = &HF4F0E6, Dark = &H303038, Colours = 12
Const Smallest = 1, Largest = 40

w = Window()
SetWindowTitle w, "Paint"
m = Mouse()
MouseAquire m
scr = Screen()

Global palette(Colours - 1), colour, brush
Data &H202020, &HFFFFFF, &HD03030, &HF08020, &HF0D030, &H40B040
Data &H208080, &H3060E0, &H8040C0, &HE070B0, &H806040, &HA0A0A0
For k = 0 To Colours - 1: Read palette(k): Next

canvas = MakeImage(Width, Height - Bar, 2)
UseSurface canvas
Cls Paper
UseSurface scr

colour = palette(0)
brush = 6
wheel = MouseZ(m)
was = 0
lastx = -1: lasty = -1
strokes = 0

Do
  MouseUpdateInputState m
  x = MouseX(m): y = MouseY(m)
  buttons = MouseButton(m)
  down = buttons And 1
  ' the wheel: a notch of the usual 120 steps the brush by one; so does a
  ' press of [ or ]
  z = MouseZ(m)
  steps = KeyHit(KeyRightBracket) - KeyHit(KeyLeftBracket)
  If z <> wheel Then steps = steps + (z - wheel) \ 120: wheel = z
  If steps Then brush = within(brush + steps, Smallest, Largest)
  ' the digit keys take the first ten colours
  For k = 0 To 9
    If KeyHit(Key1 + k) Then colour = palette(k): Print "colour "; k
  Next
  If KeyHit(KeyEscape) Then Exit Do
  If (buttons And 2) Or KeyHit(KeyC) Then
    UseSurface canvas
    Cls Paper
    UseSurface scr
  EndIf
  If down And y < Bar Then
    ' a click on the palette takes its colour
    If Not was Then
      k = x \ Swatch
      If k < Colours Then colour = palette(k): Print "colour "; k
    EndIf
    lastx = -1
  ElseIf down Then
    If Not was Then strokes = strokes + 1
    UseSurface canvas
    If lastx < 0 Then lastx = x: lasty = y
    stroke lastx, lasty - Bar, x, y - Bar
    UseSurface scr
    lastx = x: lasty = y
  Else
    lastx = -1
  EndIf
  was = down

  Blit canvas, 0, Bar, 0
  drawBar
  ' the brush where the mouse is
  If y >= Bar Then Circle x, y, brush, colour, 1
  Frame
Loop Until GetWindowClose(w)
Print "strokes: "; strokes

' A stroke: brush circles along the line, a step at most half the brush apart.
Sub stroke(x1, y1, x2, y2)
  Local dx = x2 - x1, dy = y2 - y1
  Local steps = (Abs(dx) + Abs(dy)) * 2 \ brush + 1
  For s = 0 To steps
    Circle x1 + dx * s \ steps, y1 + dy * s \ steps, brush, colour, 0
  Next
End Sub

Function within(v, low, high)
  If v < low Then Return low
  If v > high Then Return high
  Return v
End Function

Sub drawBar()
  Local k, x
  Box 0, 0, Width, Bar, Dark, 2
  For k = 0 To Colours - 1
    x = k * Swatch
    Box x + 4, 4, x + Swatch - 4, Bar - 4, palette(k), 2
    If palette(k) = colour Then Box x + 1, 1, x + Swatch - 1, Bar - 1, &HFFFFFF, 1
  Next
  ' the brush at the right: its size in text, and a dot in its colour
  Local left = Colours * Swatch + 8
  Box left, 4, Width - 4, Bar - 4, Paper, 2
  Local size$ = "BRUSH " + Str$(brush)
  Text left + 6, (Bar - TextHeight(size$)) \ 2, size$, Dark, DrawSolid
  Circle Width - 24, Bar \ 2, within(brush \ 2 + 1, 1, 14), colour, 0
End Sub
