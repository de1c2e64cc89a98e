#!/usr/bin/env bash
# Workspace search and symbol index against the tools a user would otherwise reach for:
# `zentrio search` against ripgrep and `zentrio symbols` against Universal Ctags with a small
# AdvPL regex language definition, on two generated workspaces, each once inside a git work
# tree and once outside any:
#   uniform   20 000 AdvPL sources of about 10 KB (about 200 MB);
#   longtail  39 000 files of about 960 MB whose sizes have a long tail (most of 5-50 KB, a
#             hundred of 1-4 MB), most of them without a match for the searches below;
#   small     200 000 sources of a few lines each in 2 000 folders (about 12 MB), CR LF, one in
#             a hundred with a match: a workspace where opening files is most of the work;
#   mixed     2 000 sources of 5-50 KB beside 200 images, jars and PDFs of 0.1-4 MB (a tenth
#             of the files, most of the bytes), as a real Protheus project holds them;
#   sources   3 000 sources of 5-50 KB (about 70 MB), no binary file.
# The last two are searched for a call found a few thousand times and for a name found nowhere.
#
#   bench/search.sh                      # build, generate (first run only) and compare
#   FILES=2000 bench/search.sh           # a smaller uniform workspace
#   CORPORA=longtail RUNS=3 bench/search.sh
#
# Each figure is the median of RUNS runs (default 9), zentrio and the reference taking turns.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
out="$here/out/search"
files="${FILES:-20000}"
runs="${RUNS:-9}"
corpora="${CORPORA:-uniform longtail small mixed sources}"

need rg ripgrep
need ctags universal-ctags
need python3 python3

# Two copies of each generated workspace: "git" is a repository of its own with every file
# added; "plain" lies below a ceiling that keeps git from finding the enclosing repository.
copy_into_git() {  # copy_into_git <corpus folder>
  cp -r "$1/plain/." "$1/git/"
  git -C "$1/git" init -q
  git -C "$1/git" add -A
}

generate_uniform() {  # generate_uniform <folder> <count>
  PYTHONPATH="$here" python3 - "$1" "$2" <<'PY'
import os, random, sys

dest, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(20240601)
from advpl_words import accented, routine_name, tables, words

def name():
    return routine_name(rng)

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
}

generate_longtail() {  # generate_longtail <folder>
  PYTHONPATH="$here" python3 - "$1" <<'PY'
import math, os, random, sys

# Sources are cut from a pool of routines, so that 960 MB are written in seconds; each file
# still gets its own mix. About one routine in 400 calls RecLock, so most files never do.
dest = sys.argv[1]
rng = random.Random(20261226)
from advpl_words import accented, routine_name, tables, words

def name():
    return routine_name(rng)

def routine(locks):
    tab = rng.choice(tables)
    field = tab[1:] + "_" + rng.choice(["COD", "LOJA", "NOME", "VALOR", "EMISSAO", "FILIAL"])
    lines = [f"Static Function {name()}(c{name()}, n{name()})",
             "\tLocal aArea   := GetArea()", "\tLocal nTotal  := 0", "",
             f"\tDbSelectArea(\"{tab}\")", f"\t{tab}->(DbSetOrder({rng.randint(1, 9)}))",
             f"\tIf {tab}->(DbSeek(xFilial(\"{tab}\") + cCodigo))"]
    if locks:
        lines += [f"\t\tRecLock(\"{tab}\", .F.)", f"\t\t{tab}->{field} := nTotal", "\t\tMsUnlock()"]
    for _ in range(rng.randint(2, 12)):
        w = rng.choice(words)
        lines.append(f"\t\tnTotal += {tab}->{tab[1:]}_{w.upper()[:6]} // soma o {w} da {rng.choice(accented)}")
    if rng.random() < 0.1:
        lines.append("\tcImg := \"" + "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
                                             for _ in range(rng.randint(200, 4000))) + "\"")
    lines += ["\tEndIf", f"\tMsgAlert(\"{rng.choice(accented).capitalize()} do {rng.choice(words)} não encontrado\", \"Atenção\")",
              "\tRestArea(aArea)", "Return nTotal", ""]
    return "\r\n".join(lines) + "\r\n"

plain = [routine(False) for _ in range(600)]
locked = [routine(True) for _ in range(20)]
pools = {enc: ([r.encode(enc, "replace") for r in plain], [r.encode(enc, "replace") for r in locked])
         for enc in ("utf-8", "cp1252")}

def source(size, enc):
    common, rare = pools[enc]
    parts, n = [b'#include "protheus.ch"\r\n\r\n'], 0
    while n < size:
        part = rng.choice(rare) if rng.random() < 0.0025 else rng.choice(common)
        parts.append(part)
        n += len(part)
    return b"".join(parts)

total = 0
for i in range(39000):
    if i % 390 == 7:
        size = rng.randint(1 << 20, 3400000)           # the long tail
    else:
        size = int(math.exp(rng.uniform(math.log(5000), math.log(50000))))
    folder = os.path.join(dest, "fontes", rng.choice(["faturamento", "financeiro", "estoque", "compras", "fiscal"]),
                          f"lote{i % 60:02d}")
    os.makedirs(folder, exist_ok=True)
    data = source(size, "cp1252" if i % 3 == 0 else "utf-8")
    with open(os.path.join(folder, f"zl{i:05d}.prw"), "wb") as f:
        f.write(data)
    total += len(data)
print(f"39000 sources, {total / 1e6:.0f} MB", file=sys.stderr)
PY
}

generate_small() {  # generate_small <folder>
  python3 - "$1" <<'PY'
import os, random, sys

dest = sys.argv[1]
rng = random.Random(20261227)
for d in range(2000):
    folder = os.path.join(dest, "src", f"m{d // 100:02d}", f"d{d:04d}")
    os.makedirs(folder, exist_ok=True)
    for f in range(100):
        lock = "\tRecLock('SA1', .T.)\r\n" if rng.random() < 0.01 else ""
        with open(os.path.join(folder, f"f{f:03d}.prw"), "w", newline="") as out:
            out.write(f"Static Function F{d:04d}{f:03d}()\r\n{lock}Return\r\n")
print("200000 sources", file=sys.stderr)
PY
}

generate_real() {  # generate_real <folder> <sources> <binaries>
  PYTHONPATH="$here" python3 - "$1" "$2" "$3" <<'PY'
import math, os, random, sys, zlib

# Sources as real projects hold them: sizes of 5-50 KB, a third cp1252, CR LF; about one
# routine in six calls MsExecAuto. The binaries are what such projects carry beside them:
# GIF and PNG images (a zero byte within the first bytes), jars (zip: a zero byte at offset
# 5 or so) and PDFs, whose text header and first objects come before any zero byte.
dest, count, binaries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(20261230)
from advpl_words import accented, routine_name, tables, words

def routine():
    tab = rng.choice(tables)
    lines = [f"Static Function {routine_name(rng)}(cCodigo)", "\tLocal aArea := GetArea()",
             "\tLocal nTotal := 0", f"\tDbSelectArea(\"{tab}\")"]
    for _ in range(rng.randint(3, 14)):
        w = rng.choice(words)
        lines.append(f"\t\tnTotal += {tab}->{tab[1:]}_{w.upper()[:6]} // soma o {w} da {rng.choice(accented)}")
    if rng.random() < 0.17:
        lines.append(f"\tMsExecAuto({{|x, y| MATA410(x, y)}}, aCab{tab}, aItens, 3)")
    lines += ["\tRestArea(aArea)", "Return nTotal", ""]
    return "\r\n".join(lines) + "\r\n"

def folder():
    path = os.path.join(dest, rng.choice(["fontes", "fontes/fat", "fontes/fin", "include", "docs", "web/img"]))
    os.makedirs(path, exist_ok=True)
    return path

def noise(n):
    return rng.randbytes(n)

def gif(n):
    return b"GIF89a" + (64).to_bytes(2, "little") + (48).to_bytes(2, "little") + b"\xf7\x00\x00" + noise(n - 13)

def png(n):
    return b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR" + noise(n - 16)

def jar(n):
    return b"PK\x03\x04\x14\x00\x08\x08\x08\x00" + noise(n - 10)

def pdf(n):
    head = b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n"
    text = b"".join(b"%d 0 obj\n<< /Type /Page /Parent 2 0 R /Contents %d 0 R >>\nendobj\n" % (i, i + 1)
                    for i in range(3, 3 + rng.randint(50, 400)))
    body = noise(n - len(head) - len(text))
    return head + text + b"stream\n" + zlib.compress(body, 0)[: len(body)]

total = 0
for i in range(count):
    size = int(math.exp(rng.uniform(math.log(5000), math.log(50000))))
    parts, n = ['#include "protheus.ch"\r\n\r\n'], 0
    while n < size:
        parts.append(routine())
        n += len(parts[-1])
    text = "".join(parts)
    data = text.encode("cp1252", "replace") if i % 3 == 0 else text.encode("utf-8")
    with open(os.path.join(folder(), f"zr{i:05d}.{'tlpp' if i % 10 == 0 else 'prw'}"), "wb") as f:
        f.write(data)
    total += len(data)
binary_total = 0
for i in range(binaries):
    size = int(math.exp(rng.uniform(math.log(100_000), math.log(4_000_000))))
    kind = rng.choice([(gif, "gif"), (png, "png"), (jar, "jar"), (pdf, "pdf")])
    data = kind[0](size)
    with open(os.path.join(folder(), f"b{i:04d}.{kind[1]}"), "wb") as f:
        f.write(data)
    binary_total += len(data)
print(f"{count} sources, {total / 1e6:.0f} MB; {binaries} binaries, {binary_total / 1e6:.0f} MB", file=sys.stderr)
PY
}

if [[ " $corpora " == *" small "* && ! -f "$out/small/.done" ]]; then
  rm -rf "$out/small"
  mkdir -p "$out/small/git" "$out/small/plain"
  generate_small "$out/small/plain"
  copy_into_git "$out/small"
  touch "$out/small/.done"
fi
if [[ " $corpora " == *" uniform "* && ! -f "$out/uniform/.done-$files" ]]; then
  rm -rf "$out/uniform"
  mkdir -p "$out/uniform/git" "$out/uniform/plain"
  generate_uniform "$out/uniform/plain" "$files"
  copy_into_git "$out/uniform"
  touch "$out/uniform/.done-$files"
fi
if [[ " $corpora " == *" longtail "* && ! -f "$out/longtail/.done" ]]; then
  rm -rf "$out/longtail"
  mkdir -p "$out/longtail/git" "$out/longtail/plain"
  generate_longtail "$out/longtail/plain"
  copy_into_git "$out/longtail"
  touch "$out/longtail/.done"
fi

for corpus in mixed sources; do
  if [[ " $corpora " == *" $corpus "* && ! -f "$out/$corpus/.done" ]]; then
    rm -rf "$out/$corpus"
    mkdir -p "$out/$corpus/git" "$out/$corpus/plain"
    if [ "$corpus" = mixed ]; then generate_real "$out/$corpus/plain" 2000 200; else generate_real "$out/$corpus/plain" 3000 0; fi
    copy_into_git "$out/$corpus"
    touch "$out/$corpus/.done"
  fi
done

build_bench zentrio
zentrio="$root/build-bench/zentrio"

# The plain copy must not be seen as part of the zentrio repository around bench/out.
export GIT_CEILING_DIRECTORIES="$out/uniform:$out/longtail:$out/small:$out/mixed:$out/sources"

ctags_def=(--langdef=advpl --langmap=advpl:.prw.tlpp.prx.th
  '--regex-advpl=/^[ \t]*(static[ \t]+|user[ \t]+|main[ \t]+)?function[ \t]+([a-z0-9_]+)/\2/f,function/i'
  '--regex-advpl=/^[ \t]*class[ \t]+([a-z0-9_]+)/\1/c,class/i'
  '--regex-advpl=/^[ \t]*method[ \t]+([a-z0-9_]+)/\1/m,method/i'
  --languages=advpl -R -f /dev/null)

report="$out/report.txt"
: >"$report"
compare() {  # compare <label> <zentrio command> <reference command>
  python3 "$here/interleave.py" "$runs" "$1" "$2" "$3" | tee -a "$report"
}

q() { printf '%q' "$1"; }
for corpus in $corpora; do
  for where in git plain; do
    dir="$out/$corpus/$where"
    label="$corpus/$where:"
    if [ "$corpus" = uniform ]; then
      compare "$label search cliente (ignore case)" "$zentrio search $(q "$dir") cliente" "rg -i --column -n cliente $(q "$dir")"
      compare "$label search Cliente --case" "$zentrio search $(q "$dir") Cliente --case" "rg -s --column -n Cliente $(q "$dir")"
      compare "$label search total --word" "$zentrio search $(q "$dir") total --word" "rg -i -w --column -n total $(q "$dir")"
      compare "$label search --regex" "$zentrio search $(q "$dir") 'Static Function \\w+Pedido' --regex" \
        "rg -i --column -n 'Static Function \\w+Pedido' $(q "$dir")"
      compare "$label symbols" "$zentrio symbols $(q "$dir")" "ctags ${ctags_def[*]@Q} $(q "$dir")"
      compare "$label symbols consulta" "$zentrio symbols $(q "$dir") pedcli" "ctags ${ctags_def[*]@Q} $(q "$dir")"
      continue
    fi
    if [ "$corpus" = mixed ] || [ "$corpus" = sources ]; then
      compare "$label search MsExecAuto (ignore case)" "$zentrio search $(q "$dir") MsExecAuto" "rg -i --column -n MsExecAuto $(q "$dir")"
      compare "$label search ZzNaoExiste (ignore case)" "$zentrio search $(q "$dir") ZzNaoExiste" "rg -i --column -n ZzNaoExiste $(q "$dir")"
      continue
    fi
    if [ "$corpus" = small ]; then
      compare "$label search RecLock (ignore case)" "$zentrio search $(q "$dir") RecLock" "rg -i --column -n RecLock $(q "$dir")"
      compare "$label search reclock --word" "$zentrio search $(q "$dir") reclock --word" "rg -i -w --column -n reclock $(q "$dir")"
      continue
    fi
    compare "$label search RecLock (ignore case)" "$zentrio search $(q "$dir") RecLock" "rg -i --column -n RecLock $(q "$dir")"
    compare "$label search RecLock --case" "$zentrio search $(q "$dir") RecLock --case" "rg -s --column -n RecLock $(q "$dir")"
    compare "$label search reclock --word" "$zentrio search $(q "$dir") reclock --word" "rg -i -w --column -n reclock $(q "$dir")"
    compare "$label search MsUnlock --word --case" "$zentrio search $(q "$dir") MsUnlock --word --case" \
      "rg -s -w --column -n MsUnlock $(q "$dir")"
    # Patterns of the ripgrep oracle test, and a rare one that makes both read everything.
    for pattern in '(\w+,?[ \t]*)+\)' '"(\\.|[^"\n])*"' '(?i)static[ \t]+function[ \t]+\w+' 'RecLock\("(\w+)", \.[TF]\.\)'; do
      compare "$label search --regex $pattern" "$zentrio search $(q "$dir") $(q "$pattern") --regex" \
        "rg -i --column -n $(q "$pattern") $(q "$dir")"
    done
  done
done
echo "figures in $report"
