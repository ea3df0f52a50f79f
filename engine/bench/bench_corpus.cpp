#include "engine/bench/bench_corpus.h"

#include "engine/parity/parity.h"

namespace engine::bench {

namespace {

volatile double sink = 0;

void parityEvaluation() { keep(static_cast<double>(parity::evaluateCase(R"({"fn":"version"})").size())); }

}  // namespace

void keep(double value) { sink = sink + value; }

const std::vector<BenchCase>& benchCases() {
  static const std::vector<BenchCase> cases = {
      {"parity/evaluate-version", parityEvaluation},
  };
  return cases;
}

}  // namespace engine::bench
