User Function Teste(a, b)
  Local x := 1 + ;
      2
  If x > 0 .And. .T.
    Do Case
    Case x == 1
      ConOut("um""dois")
    Otherwise
    EndCase
  ElseIf(x) // fim,
  EndIf
/* bloco
  */ #ifdef TOP
Return x
