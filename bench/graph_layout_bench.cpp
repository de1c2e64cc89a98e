// Parsing a long log and laying it out in lanes, without git: the part of `zentrio graph`
// that is zentrio's own work.
#include <benchmark/benchmark.h>

#include <string>

#include "git-graph/graph.hpp"
#include "graph_internal.hpp"

namespace {

// A log of `count` commits, newest first: a main line with three side branches merged back.
std::string synthetic_log(int count) {
  auto hash = [](int i) {
    std::string h = std::to_string(i);
    return std::string(40 - h.size(), '0') + h;
  };
  std::string text;
  for (int i = count; i >= 1; --i) {
    std::string parents = i > 4 ? hash(i - 4) : "";
    if (i % 7 == 0 && i > 9) parents += " " + hash(i - 9);
    text += hash(i) + "\x1f" + parents + "\x1f" + "Dev\x1f" + std::to_string(1600000000 + i) +
            "\x1f (main, tag: v" + std::to_string(i) + ")\x1f" + "commit " + std::to_string(i) + "\n";
  }
  return text;
}

void BM_ParseLogOutput(benchmark::State& state) {
  std::string log = synthetic_log(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(git_graph::parse_log_output(log));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(BM_ParseLogOutput)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LayoutCommitGraph(benchmark::State& state) {
  auto commits = git_graph::parse_log_output(synthetic_log(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(git_graph::layout_commit_graph(commits));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LayoutCommitGraph)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
