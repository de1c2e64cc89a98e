Function A()
  cMsg := "ação" && resto
  If x
Return
