// Registers every case of the shared corpus with Google Benchmark.
#include <benchmark/benchmark.h>

#include "engine/bench/bench_corpus.h"

namespace {

const bool registered = [] {
  for (const auto& c : engine::bench::benchCases()) {
    benchmark::RegisterBenchmark(c.name, [run = c.run](benchmark::State& state) {
      for (auto _ : state) run();
    })->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
