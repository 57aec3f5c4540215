' loops, arrays and calls
Dim a(20)
For i = 0 To 20: a(i) = i * i: Next
Function sum(n)
  If n <= 0 Then Return 0
  Return a(n) + sum(n - 1)
End Function
Print sum(20)
While x < 5: x = x + 1: Wend
Select Case x
Case 1 To 3: Print "low"
Case 5: Print "five"
Case Else: Print "other"
End Select
