Function B()
  cMsg := "Função €"
  x := 0x1F + 0b101 + 1.5e-3
  EndDo
EndFunction
