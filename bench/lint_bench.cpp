// Lint throughput on one generated 4 MiB AdvPL source: routines with nested blocks, comments,
// strings, embedded SQL and a directive, the mix of a real Protheus source.
#include <benchmark/benchmark.h>

#include <string>

#include "advpl-syntax/lexer.hpp"
#include "advpl-syntax/lint.hpp"

namespace {

std::string generated_source(size_t size) {
  std::string src = "#include 'totvs.ch'\n\n";
  // `size` is a lower bound: it is tested before each routine, so the last one is always complete
  // and the text may exceed it by part of a routine.
  for (int n = 0; src.size() < size; ++n) {
    std::string i = std::to_string(n);
    src += "/*/{Protheus.doc} U_Rot" + i + "\n  Rotina gerada " + i + "\n/*/\n";
    src += "User Function Rot" + i + "(cFilial, nValor, aItens)\n";
    src += "  Local nI := 0 // contador\n  Local cMsg := \"Total: \" + cValToChar(nValor)\n";
    src += "  If nValor > 0 .And. !Empty(cFilial)\n";
    src += "    For nI := 1 To Len(aItens)\n";
    // This If( is the inline conditional call, complete on its line, so it takes no EndIf; the one
    // EndIf below closes the block If.
    src += "      If(aItens[nI] == Nil, Nil, ConOut(aItens[nI]))\n";
    src += "      Do While .T.\n        Exit\n      EndDo\n";
    src += "    Next nI\n  ElseIf nValor < 0\n    cMsg += 'negativo'\n  Else\n";
    src += "    Do Case\n      Case nValor == 0\n        cMsg := \"zero\"\n    EndCase\n";
    src += "  EndIf\n";
    src += "  BeginSql Alias 'TRB'\n    SELECT * FROM %table:SA1% WHERE A1_COD = '" + i +
           "'\n  EndSql\n";
    src += "Return cMsg\n\n";
  }
  return src;
}

void BM_Lint(benchmark::State& state) {
  // Rebuilt on every call the library makes, but before the loop, so generation stays out of the
  // measured time.
  const std::string src = generated_source(4u << 20);
  for (auto _ : state) {
    advpl_syntax::LintReport report = advpl_syntax::lint(src, false);
    benchmark::DoNotOptimize(report);
  }
  // Counts source bytes once per iteration, from which the library derives bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_Lint)->Unit(benchmark::kMillisecond);

// Lexes the same text that BM_Lint checks, so the two throughputs can be compared directly; false
// selects the non-TLPP mode.
void BM_Tokenize(benchmark::State& state) {
  const std::string src = generated_source(4u << 20);
  for (auto _ : state) {
    auto tokens = advpl_syntax::tokenize(src, false);
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
