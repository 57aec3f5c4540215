' Bouncing sprites: balls drawn once into images of their own, blitted each
' frame, bouncing off the walls and off each other (an elastic collision of
' equal masses: the velocities' parts along the line between the centres are
' exchanged). A ball flashes white for a few frames after a hit. The window's
' close button ends it.

Type Ball
  x As Float
  y As Float
  vx As Float
  vy As Float
  sprite
  flash
EndType

Const BallCount = 7, Radius = 18, Size = 2 * Radius + 1
Const Magenta = &HFF00FF, Width = 640, Height = 480

w = Window()
SetWindowTitle w, "Bounce"
scr = Screen()
Global balls(BallCount - 1) As Ball
Global seed, hits
Dim colours(BallCount - 1)
Data &HE04040, &H40C040, &H4080F0, &HF0C030, &HC050E0, &H40D0D0, &HF08040
white = MakeImage(Size, Size, 2)
UseSurface white
Cls Magenta
Circle Radius, Radius, Radius, &HFFFFFF, 0
MaskColour white, Magenta

seed = 7
Function Random(n)
  ' a linear congruential generator, 0 .. n - 1
  seed = seed * 1103515245 + 12345
  Return ((seed And &H7FFFFFFF) \ 65536) Mod n
End Function

For i = 0 To BallCount - 1
  Read colour
  img = MakeImage(Size, Size, 2)
  UseSurface img
  Cls Magenta
  Circle Radius, Radius, Radius, colour, 0
  Circle Radius - 5, Radius - 6, 5, &HFFFFFF, 0
  MaskColour img, Magenta
  balls(i).sprite = img
  ' placed on a grid so that none starts inside another
  balls(i).x = 60 + (i Mod 4) * 150 + Random(40)
  balls(i).y = 80 + (i \ 4) * 180 + Random(40)
  balls(i).vx = (Random(600) - 300) / 100.0
  balls(i).vy = (Random(600) - 300) / 100.0
Next
UseSurface scr

hits = 0
Do
  Cls &H102030
  For i = 0 To BallCount - 1
    balls(i).x = balls(i).x + balls(i).vx
    balls(i).y = balls(i).y + balls(i).vy
    If balls(i).x < Radius Then balls(i).x = Radius: balls(i).vx = -balls(i).vx
    If balls(i).x > Width - 1 - Radius Then balls(i).x = Width - 1 - Radius: balls(i).vx = -balls(i).vx
    If balls(i).y < Radius Then balls(i).y = Radius: balls(i).vy = -balls(i).vy
    If balls(i).y > Height - 1 - Radius Then balls(i).y = Height - 1 - Radius: balls(i).vy = -balls(i).vy
  Next
  For i = 0 To BallCount - 2
    For j = i + 1 To BallCount - 1
      collide i, j
    Next
  Next
  For i = 0 To BallCount - 1
    sprite = balls(i).sprite
    If balls(i).flash > 0 Then
      balls(i).flash = balls(i).flash - 1
      sprite = white
    EndIf
    Blit sprite, balls(i).x - Radius, balls(i).y - Radius, 1
  Next
  Frame
Loop Until GetWindowClose(w)
Print "hits:"; hits

Sub collide(a, b)
  Local dx# = balls(b).x - balls(a).x
  Local dy# = balls(b).y - balls(a).y
  Local d2# = dx# * dx# + dy# * dy#
  If d2# >= (2 * Radius) * (2 * Radius) Or d2# = 0 Then Return
  Local d# = Sqr(d2#)
  Local nx# = dx# / d#
  Local ny# = dy# / d#
  ' the parts of the velocities along the normal
  Local va# = balls(a).vx * nx# + balls(a).vy * ny#
  Local vb# = balls(b).vx * nx# + balls(b).vy * ny#
  If va# - vb# <= 0 Then Return  ' already moving apart
  balls(a).vx = balls(a).vx + (vb# - va#) * nx#
  balls(a).vy = balls(a).vy + (vb# - va#) * ny#
  balls(b).vx = balls(b).vx + (va# - vb#) * nx#
  balls(b).vy = balls(b).vy + (va# - vb#) * ny#
  ' pushed apart so that they no longer overlap
  Local push# = (2 * Radius - d#) / 2
  balls(a).x = balls(a).x - nx# * push#
  balls(a).y = balls(a).y - ny# * push#
  balls(b).x = balls(b).x + nx# * push#
  balls(b).y = balls(b).y + ny# * push#
  balls(a).flash = 6
  balls(b).flash = 6
  hits = hits + 1
  Print "hit"; a; " and"; b
End Sub
