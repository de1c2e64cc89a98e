// Read + pretty-print throughput of the JSON layer on a generated 50 MB document
// (goal: 200 MB/s or more for read and write together).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "json/json.hpp"

namespace {

// Records like an export of business data: integers, decimals, booleans, null, short and
// non-ASCII strings with escapes, a nested object and a small array per record.
const std::string& document() {
  static const std::string text = [] {
    const char* words[] = {"cliente", "pedido", "a\xC3\xA7\xC3\xA3o", "produto", "S\xC3\xA3o Paulo",
                           "fatura", "estoque", "\xE4\xB8\xAD\xE6\x96\x87", "linha"};
    std::mt19937 rnd(5);
    std::string out = "[";
    char buf[512];
    for (int i = 0; out.size() < 50'000'000; ++i) {
      auto w = [&] { return words[rnd() % 9]; };
      std::snprintf(buf, sizeof buf,
                    "%s{\"id\":%d,\"nome\":\"%s %d\",\"valor\":%u.%02u,\"ativo\":%s,"
                    "\"tags\":[\"%s\",\"%s\"],\"endereco\":{\"rua\":\"Rua \\\"%s\\\"\",\"numero\":%u,"
                    "\"obs\":null},\"itens\":[%d,%d,%d]}",
                    i ? "," : "", i, w(), i, static_cast<unsigned>(rnd() % 100000),
                    static_cast<unsigned>(rnd() % 100), i % 2 ? "true" : "false", w(), w(), w(),
                    static_cast<unsigned>(rnd() % 9999), i, i * 2, i * 3);
      out += buf;
    }
    out += "]";
    return out;
  }();
  return text;
}

void BM_ReadAndWrite(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = json::parse(text);
    if (!value) state.SkipWithError(value.error().to_string().c_str());
    std::string out = json::write(*value);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// What `format` does with a JSON file: read and pretty-print without the generic value.
void BM_Reformat(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto out = json::reformat(text);
    if (!out) state.SkipWithError(out.error().to_string().c_str());
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Read(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Write(benchmark::State& state) {
  const std::string& text = document();
  auto value = json::parse(text);
  for (auto _ : state) {
    std::string out = json::write(*value);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_ReadAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reformat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
