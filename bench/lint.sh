#!/bin/sh
# Times `zentrio lint` on a workspace of the shape of a real one (3000 sources of long-tail sizes,
# a third in Windows-1252, CR LF line ends, accented text, some findings), inside a git work
# tree and outside one, against only reading the same files: `git ls-files -z | xargs -0 cat`
# and `find | xargs cat`. Then runs the single-file lint throughput benchmark. Builds zentrio in
# release mode into build-bench and writes its input to bench/out.
#
#   bench/lint.sh               # build, generate (first run only) and compare
#   FILES=500 bench/lint.sh     # a smaller workspace
#   NICE=-15 bench/lint.sh      # both sides at a higher priority, on a machine others keep busy
#                               # (zentrio uses every core, cat one; a negative value needs root)
set -eu

. "$(dirname "$0")/common.sh"
out="$root/bench/out"
count="${FILES:-3000}"
runs="${RUNS:-10}"
gitdir="$out/lint-git"
plain="$out/lint-plain"

need hyperfine hyperfine
need git git
need python3 python3

# ZENTRIO and LINT_BENCH may name binaries built elsewhere; otherwise both are built here.
if [ -z "${ZENTRIO:-}" ] || [ -z "${LINT_BENCH:-}" ]; then
    build_bench zentrio lint_bench
fi
zentrio="${ZENTRIO:-$root/build-bench/zentrio}"
lint_bench="${LINT_BENCH:-$root/build-bench/bench/lint_bench}"

# Sizes follow a log-normal law (median about 8 KB, a few files of several MB, none above
# 4 MiB), as the sources of a real Protheus customisation do.
generate() {
  python3 - "$1" "$count" <<'PY'
import math, os, random, shutil, sys

dest, count = sys.argv[1], int(sys.argv[2])
shutil.rmtree(dest, ignore_errors=True)
rng = random.Random(15)
words = ("cliente pedido produto estoque fatura nota fiscal valor total saldo tabela filial "
         "empresa codigo loja vendedor titulo baixa banco conta centro custo moeda data").split()
accented = ["ação", "emissão", "cálculo", "código", "preço", "número", "situação", "opção"]
tables = ["SA1", "SA2", "SB1", "SC5", "SC6", "SE1", "SE2", "SF2", "SD2", "CT2"]

def name():
    return "".join(w.capitalize() for w in rng.sample(words, rng.randint(2, 3)))

def routine(kind, fname, broken):
    tab = rng.choice(tables)
    field = tab[1:] + "_" + rng.choice(["COD", "LOJA", "NOME", "VALOR", "EMISSAO"])
    lines = ["/*/{Protheus.doc} " + fname,
             rng.choice(accented).capitalize() + " de " + " ".join(rng.sample(words, 4)) + ".",
             "@type function", "/*/",
             f"{kind} {fname}(cCodigo, nValor)",
             "\tLocal aArea   := GetArea()",
             "\tLocal nTotal  := 0",
             f"\tDbSelectArea(\"{tab}\")",
             f"\tIf {tab}->(DbSeek(xFilial(\"{tab}\") + cCodigo))",
             f"\t\tWhile !{tab}->(Eof()) .And. {tab}->{field} == cCodigo"]
    for _ in range(rng.randint(2, 10)):
        w = rng.choice(words)
        lines.append(f"\t\t\tnTotal += {tab}->{tab[1:]}_{w.upper()[:6]} // soma o {w} da {rng.choice(accented)}")
    lines += [f"\t\t\t{tab}->(DbSkip())", "\t\tEndDo",
              "\tElse",
              f"\t\tMsgAlert(\"{rng.choice(accented).capitalize()} não encontrado: \" + cCodigo, \"Atenção\")",
              "\tEndIf" if not broken else "\t// falta o EndIf",
              "\tBeginSql Alias 'TRB'",
              f"\t\tSELECT {field} FROM %table:{tab}% WHERE D_E_L_E_T_ = ' '",
              "\tEndSql",
              "\tRestArea(aArea)",
              "Return nTotal", ""]
    return lines

total = 0
for i in range(count):
    folder = os.path.join(dest, rng.choice(["faturamento", "financeiro", "estoque", "compras"]),
                          f"lote{i % 30:02d}")
    os.makedirs(folder, exist_ok=True)
    target = min(4 << 20, int(8000 * math.exp(rng.gauss(0, 1.4))))
    lines = ['#include "protheus.ch"', "", f"// Rotina {i}: " + " ".join(rng.sample(words, 5)), ""]
    lines += routine("User Function", f"ZT{i:05d}", False)
    size = sum(len(l) + 2 for l in lines)
    while size < target:
        more = routine(rng.choice(["Static Function", "Function"]), name(), rng.random() < 0.01)
        lines += more
        size += sum(len(l) + 2 for l in more)
    text = "\r\n".join(lines) + "\r\n"
    data = text.encode("cp1252") if i % 3 == 0 else text.encode("utf-8")
    ext = ".tlpp" if i % 10 == 0 else ".prw"
    with open(os.path.join(folder, f"zt{i:05d}{ext}"), "wb") as f:
        f.write(data)
    total += len(data)
    if i % 100 == 0:
        with open(os.path.join(folder, f"leia{i}.txt"), "w") as f:
            f.write("notas\n")
print(f"{count} sources, {total / 1e6:.0f} MB", file=sys.stderr)
PY
}

mkdir -p "$out"
if [ ! -f "$plain/.generated-$count" ]; then
  generate "$plain"
  touch "$plain/.generated-$count"
fi
if [ ! -f "$gitdir/.generated-$count" ]; then
  rm -rf "$gitdir"
  cp -r "$plain" "$gitdir"
  git -C "$gitdir" init -q
  git -C "$gitdir" add .
  git -C "$gitdir" -c user.name=bench -c user.email=bench@example.com commit -q -m sources
  touch "$gitdir/.generated-$count"
fi
# bench/out lies inside zentrio's own work tree, where git's listing (which ignores bench/out)
# would apply; the ceiling keeps git from looking above bench/out, so the plain copy is walked.
GIT_CEILING_DIRECTORIES="$out"
export GIT_CEILING_DIRECTORIES
"$zentrio" lint "$gitdir" | tail -n 1
"$zentrio" lint "$plain" | tail -n 1

nice -n "${NICE:-0}" hyperfine --warmup 3 --runs "$runs" --export-csv "$out/lint.csv" \
  -n zentrio-git "$zentrio lint '$gitdir' > /dev/null" \
  -n cat-git "cd '$gitdir' && git ls-files -z | xargs -0 cat > /dev/null" \
  -n zentrio-walk "$zentrio lint '$plain' > /dev/null" \
  -n cat-walk "find '$plain' -type f -print0 | xargs -0 cat > /dev/null"

awk -F, 'NR > 1 { mean[$1] = $2 }
  END {
    printf "inside git:  zentrio %.3f s, git ls-files | xargs cat %.3f s, ratio %.2f (goal <= 1)\n",
      mean["zentrio-git"], mean["cat-git"], mean["zentrio-git"] / mean["cat-git"]
    printf "outside git: zentrio %.3f s, find | xargs cat %.3f s, ratio %.2f (goal <= 1)\n",
      mean["zentrio-walk"], mean["cat-walk"], mean["zentrio-walk"] / mean["cat-walk"]
  }' "$out/lint.csv"

"$lint_bench" --benchmark_min_time=1
