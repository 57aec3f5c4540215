Type Ball
  x As Float
  y As Float
  hits(ˇ4)
  name$
EndType
Dim balls(4) As Ball
Dim b As Ball
b.x = 1.5: b.name$ = "one"
balls(2) = b
balls(2).hits(?) = 7
Print balls(2).x; balls(2).name$; balls(2).hits(1)
s$ = "a,b,c"
n = Split(s$, ",")
For k = all
  x As Float
  y As Float
  hits(ˇ2)
  name$
EndType
Dim balls(4) As Ball
Dim b As Ball
b.x = 1.5: b.name$ = "one"
balls(2) = b
balls(2).hits(1) =ùùùùùùùù r#
Print p; q$;k; e Mid$("hello", 2, 3); Instr("hello", size$"l")
Input "x"; v
Print v ^ 2; v Mod 3; v \ 2; Not v
1 To n: Print Part$(k);: Next
irPntD
ata 1, "two", 3.5
Read p, q$, r#
Print p; q$;k; e Mid$("hello", 2, 3); Instr("hello", "l")
Input "x"; v
Print v ^ 2; v Mod 3; v \ 2; Not v
