// Lexer throughput on a generated 4 MiB AdvPL source (bytes per second), in both modes.
#include <benchmark/benchmark.h>

#include <string>

#include "advpl-syntax/lexer.hpp"

namespace {

// The same routine repeated with numbered names until the text reaches 4 MiB: comments,
// strings, numbers, logical words, operators and a few accented identifiers.
std::string generated_source() {
  std::string src;
  const std::size_t target = 4u << 20;
  for (int n = 0; src.size() < target; ++n) {
    std::string id = std::to_string(n);
    src += "/*/{Protheus.doc} Rotina" + id + "\nRotina gerada para medir o lexer.\n/*/\n";
    src += "User Function Rotina" + id + "(cCodigo, nValor)\n";
    src += "    Local nTotal   := 0\n    Local cDescrição := \"Código \" + cCodigo\n";
    src += "    Local aItens   := {1, 2.5, 0x1F, 3e10}\n";
    src += "    // percorre os itens e acumula\n";
    src += "    For nI := 1 To Len(aItens)\n";
    src += "        If aItens[nI] > nValor .And. !Empty(cCodigo)\n";
    src += "            nTotal += aItens[nI] * 2\n";
    src += "        ElseIf aItens[nI] == 0 .Or. lFim\n";
    src += "            ConOut('zero em ' + cValToChar(nI)) && aviso\n";
    src += "        EndIf\n    Next nI\n";
    src += "    oObj:cNome := &(\"cVar\" + id)\n";
    src += "Return nTotal\n\n";
  }
  return src;
}

void BM_Tokenize(benchmark::State& state) {
  static const std::string src = generated_source();
  const bool tlpp = state.range(0) != 0;
  for (auto _ : state) {
    auto tokens = advpl_syntax::tokenize(src, tlpp);
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_Tokenize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
