' A mouse paint program: hold the left button to paint, click a colour in
' the palette at the top to take it, the right button clears the canvas, the
' wheel makes the brush larger or smaller. The window's close button ends it.
'
' The mouse record is read once a frame (MouseUpdateInputState); the strokes
' stay in a canvas image that is blitted to the screen each frame, and the
' brush outline is drawn over it.

Const Width = 640, Height = 480, Bar = 40, Swatch = 40
Const Paper = &HF4F0E6

w = Window()
SetWindowTitle w, "Paint"
m = Mouse()
MouseAquire m
screen = Screen()

Global palette(11), colour, brush
Data &H202020, &HFFFFFF, &HD03030, &HF08020, &HF0D030, &H40B040
Data &H208080, &H3060E0, &H8040C0, &HE070B0, &H806040, &HA0A0A0
For i = 0 To 11: Read palette(i): Next

canvas = MakeImage(Width, Height - Bar, 2)
UseSurface canvas
Cls Paper
UseSurface screen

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
  ' the wheel: a notch of the usual 120 steps the brush by one
  z = MouseZ(m)
  If z <> wheel Then
    brush = brush + (z - wheel) \ 120
    If brush < 1 Then brush = 1
    If brush > 40 Then brush = 40
    wheel = z
  EndIf
  If buttons And 2 Then
    UseSurface canvas
    Cls Paper
    UseSurface screen
  EndIf
  If down And y < Bar Then
    ' a click on the palette takes its colour
    If Not was Then
      k = x \ Swatch
      If k <= 11 Then colour = palette(k): Print "colour"; k
    EndIf
    lastx = -1
  ElseIf down Then
    If Not was Then strokes = strokes + 1
    UseSurface canvas
    If lastx < 0 Then lastx = x: lasty = y
    stroke lastx, lasty - Bar, x, y - Bar
    UseSurface screen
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
Print "strokes:"; strokes

' A stroke: brush circles along the line, a step at most half the brush apart.
Sub stroke(x1, y1, x2, y2)
  Local dx = x2 - x1, dy = y2 - y1
  Local steps = (Abs(dx) + Abs(dy)) * 2 \ brush + 1
  For s = 0 To steps
    Circle x1 + dx * s \ steps, y1 + dy * s \ steps, brush, colour, 0
  Next
End Sub

Sub drawBar()
  Box 0, 0, Width, Bar, &H303038, 2
  For i = 0 To 11
    Box i * Swatch + 4, 4, i * Swatch + Swatch - 4, Bar - 4, palette(i), 2
    If palette(i) = colour Then Box i * Swatch + 1, 1, i * Swatch + Swatch - 1, Bar - 1, &HFFFFFF, 1
  Next
  ' the brush size, as a dot at the right
  Box 12 * Swatch + 8, 4, Width - 4, Bar - 4, Paper, 2
  Circle 12 * Swatch + 80, Bar \ 2, brush \ 2 + 1, colour, 0
End Sub
