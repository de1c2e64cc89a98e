#include "protheus.ch"

/*/{Protheus.doc} Conta
Conta corrente com saldo e extrato.
@type class
/*/
Class Conta
    Data cTitular
    Data nSaldo
    Data aExtrato

    Method New(cTitular) Constructor
    Method Deposita(nValor)
    Method Saca(nValor)
    Method Saldo()
EndClass

Method New(cTitular) Class Conta
    ::cTitular := cTitular
    ::nSaldo   := 0
    ::aExtrato := {}
Return Self

Method Deposita(nValor) Class Conta
    If nValor <= 0
        Return .F.
    EndIf
    ::nSaldo += nValor
    aAdd(::aExtrato, {"depósito", nValor})
Return .T.

Method Saca(nValor) Class Conta
    Local lOk := .F.

    If nValor > 0 .And. nValor <= ::nSaldo
        ::nSaldo -= nValor
        aAdd(::aExtrato, {"saque", nValor})
        lOk := .T.
    EndIf
Return lOk

Method Saldo() Class Conta
Return ::nSaldo

User Function TstConta()
    Local oConta := Conta():New("Maria")

    oConta:Deposita(150.75)
    oConta:Saca(20)
    ConOut("Saldo de " + oConta:cTitular + ": " + cValToChar(oConta:Saldo()))
Return Nil
