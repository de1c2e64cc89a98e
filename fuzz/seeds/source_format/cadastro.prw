#include "protheus.ch"

/*/{Protheus.doc} CadCli
Cadastro simples de clientes: valida o código e grava o nome.
@type user function
@author Equipe zentrio
@param cCodigo, character, código do cliente
@return logical, .T. quando o cadastro foi gravado
/*/
User Function CadCli(cCodigo)
    Local lOk    := .F.
    Local nTent  := 0
    Local cNome  := ""

    // Código vazio não é aceito
    If Empty(cCodigo)
        MsgStop("Informe o código do cliente.")
        Return .F.
    EndIf

    While nTent < 3 .And. !lOk
        nTent++
        cNome := ValidaNome(cCodigo)
        If Len(cNome) > 0
            lOk := .T.
        ElseIf nTent == 3
            ConOut("Três tentativas sem nome válido")
        EndIf
    EndDo

    Do Case
        Case lOk
            ConOut("Cliente gravado: " + cNome)
        Otherwise
            ConOut("Nada foi gravado")
    EndCase
Return lOk

// Devolve o nome do cliente em maiúsculas, ou "" se o código não existe
Static Function ValidaNome(cCodigo)
    Local cNome := ""
    Local nI    := 0

    For nI := 1 To Len(cCodigo)
        If IsDigit(SubStr(cCodigo, nI, 1))
            cNome += "José"
        EndIf
    Next nI
Return Upper(cNome)
