# The vocabulary of the generated AdvPL workspaces: the words routine names are made of, accented
# words for comments and strings, and the Protheus tables the routines open.
words = ("cliente pedido produto estoque fatura nota fiscal valor total saldo tabela filial "
         "empresa codigo loja vendedor titulo baixa banco conta centro custo moeda data "
         "emissao vencimento desconto juros multa imposto aliquota").split()
accented = ["ação", "emissão", "cálculo", "código", "préço", "número", "situação", "opção"]
tables = ["SA1", "SA2", "SB1", "SC5", "SC6", "SE1", "SE2", "SF2", "SD2", "CT2"]


def routine_name(rng):
    """A routine name of two or three capitalised words drawn with `rng`."""
    return "".join(w.capitalize() for w in rng.sample(words, rng.randint(2, 3)))
