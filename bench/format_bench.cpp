// Throughput of the source formatter and of the XML and CSV formatters on generated text
// (bytes per second), without process start-up or file I/O.
#include <benchmark/benchmark.h>

#include <string>

#include "advpl-format/format.hpp"
#include "csv_internal.hpp"
#include "xml_internal.hpp"

namespace {

// One routine with every kind of line the formatter distinguishes, repeated up to 4 MiB.
std::string generated_source() {
  std::string src = "#include \"protheus.ch\"\n\n";
  // The size is tested only between whole routines, so the text ends after a complete one, just
  // past 4 MiB. Open blocks peak at four (routine, If, Do Case, Case arm) and the next User
  // Function cuts the routine left open, so repetition never nears max_open_blocks.
  for (int n = 0; src.size() < (4u << 20); ++n) {
    std::string id = std::to_string(n);
    src += "User Function Rot" + id + "(nA, nB)\nLocal nX := 0   \nLocal cTexto := \"If ainda\"   \n";
    // The trailing ; makes the nB line a continuation, which the formatter copies with its six
    // blanks as written.
    src += "If nA > nB\nnX := nA + ;\n      nB\nElseIf nA < nB\nDo Case\nCase nA == 1\n";
    src += "ConOut('um') // comentario\nOtherwise\nConOut(\"outro\")\nEndCase\nElse\n";
    src += "While nX < 10\nnX++\nEndDo\nEndIf\n/* bloco\n   de comentario */\nReturn nX\n\n";
  }
  return src;
}

std::string generated_xml() {
  std::string xml = "<?xml version=\"1.0\"?>\n<dados>\n";
  for (int n = 0; xml.size() < (8u << 20); ++n) {
    std::string id = std::to_string(n);
    xml += "<registro id=\"" + id + "\"   tipo='a'>\n<nome>Cliente " + id + "</nome><valor>12.50</valor>\n";
    xml += "<!-- item --><itens><item n=\"1\"/><item   n=\"2\" /></itens><obs>  texto  </obs></registro>\n";
  }
  // The loop adds only complete records, so closing the single root here keeps the document well
  // formed.
  return xml + "</dados>\n";
}

std::string generated_csv() {
  std::string csv = "id;nome;valor;obs\n";
  for (int n = 0; csv.size() < (8u << 20); ++n) {
    // A doubled quote stands for one quote inside a quoted field, so the last field reads diz
    // "oi"; semicolons separate the fields, which leaves the comma in 12,50 as data.
    csv += std::to_string(n) + ";\"Cliente " + std::to_string(n) + "\";12,50;\"diz \"\"oi\"\"\"\n";
  }
  return csv;
}

void BM_FormatSource(benchmark::State& state) {
  // Static because the library may call this function several times while settling the iteration
  // count, and again for each Arg; the text is built once, outside the timed loop.
  static const std::string src = generated_source();
  advpl_format::FormatOptions options;
  // Arg(1) adds a copy of the text and a full lexer pass before the layout.
  options.uppercase_keywords = state.range(0) != 0;
  for (auto _ : state) {
    std::string out = advpl_format::format_source(src, options).value();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_FormatSource)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FormatXml(benchmark::State& state) {
  static const std::string xml = generated_xml();
  for (auto _ : state) {
    auto out = doc_view::format_xml(xml);
    benchmark::DoNotOptimize(out.has_value());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_FormatXml)->Unit(benchmark::kMillisecond);

void BM_FormatCsv(benchmark::State& state) {
  static const std::string csv = generated_csv();
  for (auto _ : state) {
    std::string out = doc_view::format_csv(csv);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(csv.size()));
}
BENCHMARK(BM_FormatCsv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
