' A console program: a small catalogue of books read from Data, sorted by
' year with an insertion sort, printed in columns, counted by decade, with a
' few string functions on the titles. It prints to the terminal only.

Type Book
  title$
  author$
  year
  pages
EndType

Const Count = 8
Dim shelf(Count - 1) As Book

Data "The Glass Orchard", "M. Reyes", 1987, 312
Data "Tin Lanterns", "A. Okafor", 1964, 208
Data "A Map of Small Rivers", "J. Lindqvist", 2003, 455
Data "Winter Arithmetic", "P. Moreau", 1971, 190
Data "The Lighthouse Clerk", "S. Tanaka", 1998, 276
Data "Salt and Copper", "R. Haddad", 1964, 344
Data "Nine Quiet Rooms", "E. Novak", 2011, 230
Data "Kites Over Harbour", "L. Mbeki", 1979, 301

For i = 0 To Count - 1
  Read shelf(i).title$, shelf(i).author$, shelf(i).year, shelf(i).pages
Next

' Oldest first; books of the same year keep their order.
For i = 1 To Count - 1
  Dim held As Book
  held = shelf(i)
  j = i - 1
  While j >= 0
    If shelf(j).year <= held.year Then Exit While
    shelf(j + 1) = shelf(j)
    j = j - 1
  Wend
  shelf(j + 1) = held
Next

Print "Year"; Tab(7); "Title"; Tab(31); "Author"; Tab(46); "Pages"
Print String$(50, "-")
total = 0
For i = 0 To Count - 1
  Print shelf(i).year; Tab(7); shelf(i).title$; Tab(31); shelf(i).author$; Tab(46); shelf(i).pages
  total = total + shelf(i).pages
Next
Print String$(50, "-")
Print "Books:"; Count; "  pages:"; total; "  average:"; total / Count

Print
Print "By decade:"
Dim decades(5)
For i = 0 To Count - 1
  Select Case shelf(i).year
  Case 1960 To 1969: decades(0) = decades(0) + 1
  Case 1970 To 1979: decades(1) = decades(1) + 1
  Case 1980 To 1989: decades(2) = decades(2) + 1
  Case 1990 To 1999: decades(3) = decades(3) + 1
  Case Else: decades(4) = decades(4) + 1
  End Select
Next
Data "1960s", "1970s", "1980s", "1990s", "later"
For d = 0 To 4
  Read label$
  Print "  "; label$; Tab(10); String$(decades(d), "#"); " "; decades(d)
Next

Print
Print "Titles with 'The':"
For i = 0 To Count - 1
  If Instr(shelf(i).title$, "The") > 0 Then Print "  "; UCase$(shelf(i).title$)
Next

Function Initials$(name$)
  ' "M. Reyes" gives "MR"
  Return Left$(name$, 1) + Mid$(name$, Instr(name$, " ") + 1, 1)
End Function

Print
Print "Initials:";
For i = 0 To Count - 1
  Print " "; Initials$(shelf(i).author$);
Next
Print
longest$ = ""
For i = 0 To Count - 1
  If Len(shelf(i).title$) > Len(longest$) Then longest$ = shelf(i).title$
Next
Print "Longest title: "; longest$; " ("; Len(longest$); " letters and spaces)"
Print "Its words: "; Split(longest$, " ")
