// The benchmark corpus, one list for both builds: Google Benchmark runs it
// natively (native_bench.cpp) and tools/wasm-bench.mjs runs the same cases
// in WebAssembly under Node through the binding, so the two figures of a
// case measure the same work.
#pragma once

#include <string>
#include <vector>

namespace engine::bench {

struct BenchCase {
  const char* name;
  // Runs the measured work once. Set-up that should not be timed belongs in
  // a function-local static inside the case.
  void (*run)();
};

const std::vector<BenchCase>& benchCases();

// Keeps a computed value alive so the optimiser cannot drop the work.
void keep(double value);

}  // namespace engine::bench
