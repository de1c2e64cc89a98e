#!/bin/sh
# Lexer throughput (Google Benchmark) and `zentrio tokens` on a generated 4 MiB AdvPL source,
# timed with hyperfine against ripgrep printing every word and symbol of the same file.
# Builds zentrio in release mode into build-bench and writes its input to bench/out.
set -eu

. "$(dirname "$0")/common.sh"
out="$root/bench/out"
src="$out/big.prw"

need hyperfine hyperfine
need rg ripgrep

build_bench zentrio lexer_bench
zentrio="$root/build-bench/zentrio"

mkdir -p "$out"
if [ ! -f "$src" ]; then
  # The routine of lexer_bench.cpp, numbered, until the file holds 4 MiB.
  awk 'BEGIN {
    for (n = 0; size < 4194304; n++) {
      r = "/*/{Protheus.doc} Rotina" n "\nRotina gerada para medir o lexer.\n/*/\n" \
          "User Function Rotina" n "(cCodigo, nValor)\n" \
          "    Local nTotal   := 0\n    Local cDescrição := \"Código \" + cCodigo\n" \
          "    Local aItens   := {1, 2.5, 0x1F, 3e10}\n" \
          "    // percorre os itens e acumula\n" \
          "    For nI := 1 To Len(aItens)\n" \
          "        If aItens[nI] > nValor .And. !Empty(cCodigo)\n" \
          "            nTotal += aItens[nI] * 2\n" \
          "        ElseIf aItens[nI] == 0 .Or. lFim\n" \
          "            ConOut(\047zero em \047 + cValToChar(nI)) && aviso\n" \
          "        EndIf\n    Next nI\n" \
          "    oObj:cNome := &(\"cVar\" + id)\n" \
          "Return nTotal\n\n"
      printf "%s", r
      size += length(r)
    }
  }' > "$src"
fi

"$root/build-bench/bench/lexer_bench"

hyperfine --warmup 2 --export-json "$out/tokens.json" \
  "$zentrio tokens $src > /dev/null" \
  "rg -o '\\w+|[^\\s\\w]' $src > /dev/null"

# Ratio of the two means: how many times ripgrep's time zentrio takes.
python3 - "$out/tokens.json" <<'PY' 2>/dev/null || true
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(f"zentrio tokens: {r[0]['mean']:.3f} s, rg: {r[1]['mean']:.3f} s, ratio zentrio/rg: {r[0]['mean'] / r[1]['mean']:.2f}")
PY
