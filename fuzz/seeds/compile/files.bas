Include "lib.bas"
ch = OpenWrite("out.txt")
WriteLine ch, "line " + Str$(inc(1))
WriteInt ch, 42
Close ch
ch = OpenRead("out.txt")
Print ReadLine$(ch); ReadInt(ch); Eof(ch)
Close ch
Gosub there
End
there:
  Print "there"
Return
