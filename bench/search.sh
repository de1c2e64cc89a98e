#!/usr/bin/env bash
# Workspace search and symbol index against the tools a user would otherwise reach for:
# `zentrio search` against ripgrep and `zentrio symbols` against Universal Ctags with a small
# AdvPL regex language definition, on 20 000 generated AdvPL sources (about 200 MB), once
# inside a git work tree and once outside any.
#
#   bench/search.sh            # build, generate (first run only) and compare
#   FILES=2000 bench/search.sh # a smaller workspace
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
out="$here/out/search"
files="${FILES:-20000}"
runs="${RUNS:-5}"

need hyperfine hyperfine
need rg ripgrep
need ctags universal-ctags
need python3 python3

# Two copies of one generated workspace: "git" is a repository of its own with every file
# added; "plain" lies below a ceiling that keeps git from finding the enclosing repository.
if [ ! -f "$out/.done-$files" ]; then
  rm -rf "$out"
  mkdir -p "$out/git" "$out/plain"
  python3 - "$out/plain" "$files" <<'PY'
import os, random, sys

dest, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(20240601)
words = ("cliente pedido produto estoque fatura nota fiscal valor total saldo tabela filial "
         "empresa codigo loja vendedor titulo baixa banco conta centro custo moeda data "
         "emissao vencimento desconto juros multa imposto aliquota").split()
accented = ["ação", "emissão", "cálculo", "código", "préço", "número", "situação", "opção"]
tables = ["SA1", "SA2", "SB1", "SC5", "SC6", "SE1", "SE2", "SF2", "SD2", "CT2"]

def name():
    return "".join(w.capitalize() for w in rng.sample(words, rng.randint(2, 3)))

def routine(kind, fname):
    tab = rng.choice(tables)
    field = tab[1:] + "_" + rng.choice(["COD", "LOJA", "NOME", "VALOR", "EMISSAO", "FILIAL"])
    params = ", ".join("c" + name() for _ in range(rng.randint(0, 3)))
    lines = []
    if rng.random() < 0.5:
        lines += ["/*/{Protheus.doc} " + fname,
                  rng.choice(accented).capitalize() + " de " + " ".join(rng.sample(words, 4)) + ".",
                  "@type function", "@author Equipe " + rng.choice(words),
                  "@since 01/02/2023"]
        lines += ["@param " + p.strip() + ", character, " + rng.choice(words) for p in params.split(",") if p.strip()]
        lines += ["@return logical, verdadeiro quando " + rng.choice(words) + " " + rng.choice(accented), "/*/"]
    lines.append(f"{kind} {fname}({params})")
    lines.append("\tLocal aArea   := GetArea()")
    lines.append("\tLocal lRet    := .T.")
    lines.append("\tLocal nTotal  := 0")
    lines.append(f"\tLocal cQuery  := \"\"")
    lines.append("")
    lines.append(f"\tDbSelectArea(\"{tab}\")")
    lines.append(f"\t{tab}->(DbSetOrder({rng.randint(1, 9)}))")
    lines.append(f"\tIf {tab}->(DbSeek(xFilial(\"{tab}\") + cCodigo))")
    lines.append(f"\t\tWhile !{tab}->(Eof()) .And. {tab}->{field} == cCodigo")
    for _ in range(rng.randint(2, 8)):
        w = rng.choice(words)
        lines.append(f"\t\t\tnTotal += {tab}->{tab[1:]}_{w.upper()[:6]} // soma o {w} da {rng.choice(accented)}")
    lines.append(f"\t\t\t{tab}->(DbSkip())")
    lines.append("\t\tEndDo")
    lines.append("\tElse")
    lines.append(f"\t\tMsgAlert(\"{rng.choice(accented).capitalize()} do {rng.choice(words)} não encontrado: \" + cCodigo, \"Atenção\")")
    lines.append("\t\tlRet := .F.")
    lines.append("\tEndIf")
    lines.append(f"\tcQuery := \"SELECT {field}, SUM({tab[1:]}_VALOR) FROM \" + RetSqlName(\"{tab}\") + \" WHERE D_E_L_E_T_ = ' '\"")
    lines.append("\tRestArea(aArea)")
    lines.append("Return lRet")
    lines.append("")
    return lines

total = 0
for i in range(count):
    folder = os.path.join(dest, "fontes", rng.choice(["faturamento", "financeiro", "estoque", "compras", "fiscal"]),
                          f"lote{i % 40:02d}")
    os.makedirs(folder, exist_ok=True)
    ext = ".tlpp" if i % 10 == 0 else ".prw"
    lines = ['#include "protheus.ch"', '#include "topconn.ch"', "", f"// Rotina {i}: " + " ".join(rng.sample(words, 5)), ""]
    lines += routine("User Function", "ZT" + name()[:8] + str(i))
    while sum(len(l) + 2 for l in lines) < 10000:
        lines += routine(rng.choice(["Static Function", "Static Function", "Function"]), name())
    text = "\r\n".join(lines) + "\r\n"
    data = text.encode("cp1252", "replace") if i % 3 == 0 else text.encode("utf-8")
    with open(os.path.join(folder, f"zt{i:05d}{ext}"), "wb") as f:
        f.write(data)
    total += len(data)
print(f"{count} sources, {total / 1e6:.0f} MB", file=sys.stderr)
PY
  cp -r "$out/plain/." "$out/git/"
  git -C "$out/git" init -q
  git -C "$out/git" add -A
  touch "$out/.done-$files"
fi

build_bench zentrio
zentrio="$root/build-bench/zentrio"

# The plain copy must not be seen as part of the zentrio repository around bench/out.
export GIT_CEILING_DIRECTORIES="$out"

ctags_def=(--langdef=advpl --langmap=advpl:.prw.tlpp.prx.th
  '--regex-advpl=/^[ \t]*(static[ \t]+|user[ \t]+|main[ \t]+)?function[ \t]+([a-z0-9_]+)/\2/f,function/i'
  '--regex-advpl=/^[ \t]*class[ \t]+([a-z0-9_]+)/\1/c,class/i'
  '--regex-advpl=/^[ \t]*method[ \t]+([a-z0-9_]+)/\1/m,method/i'
  --languages=advpl -R -f /dev/null)

report="$out/report.txt"
: >"$report"
compare() {  # compare <label> <zentrio command> <reference command>
  local json="$out/hyperfine.json"
  hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$json" \
    -n zentrio "$2" -n reference "$3" >/dev/null
  python3 - "$1" "$json" <<'PY' | tee -a "$report"
import json, sys
label, path = sys.argv[1], sys.argv[2]
r = {x["command"]: x["mean"] for x in json.load(open(path))["results"]}
print(f"{label:44s} zentrio {r['zentrio']*1000:8.1f} ms   reference {r['reference']*1000:8.1f} ms   ratio {r['zentrio']/r['reference']:.2f}")
PY
}

for where in git plain; do
  dir="$out/$where"
  q() { printf '%q' "$1"; }
  compare "$where: search cliente (ignore case)" "$zentrio search $(q "$dir") cliente" "rg -i --column -n cliente $(q "$dir")"
  compare "$where: search Cliente --case" "$zentrio search $(q "$dir") Cliente --case" "rg -s --column -n Cliente $(q "$dir")"
  compare "$where: search total --word" "$zentrio search $(q "$dir") total --word" "rg -i -w --column -n total $(q "$dir")"
  compare "$where: search --regex" "$zentrio search $(q "$dir") 'Static Function \\w+Pedido' --regex" \
    "rg -i --column -n 'Static Function \\w+Pedido' $(q "$dir")"
  compare "$where: symbols" "$zentrio symbols $(q "$dir")" "ctags ${ctags_def[*]@Q} $(q "$dir")"
  compare "$where: symbols consulta" "$zentrio symbols $(q "$dir") pedcli" "ctags ${ctags_def[*]@Q} $(q "$dir")"
done
echo "figures in $report"
