#include "engine/bench/bench_corpus.h"

#include "engine/geometry/number_text.h"
#include "engine/geometry/numeric.h"
#include "engine/parity/parity.h"

namespace engine::bench {

namespace {

volatile double sink = 0;

void parityEvaluation() { keep(static_cast<double>(parity::evaluateCase(R"({"fn":"version"})").size())); }

// 1e5 calls of an elementary function, its arguments spread over [from, to).
template <double (*F)(double)>
void elementaryCalls(double from, double to) {
  double sum = 0;
  for (int i = 0; i < 100000; ++i) sum += F(from + (to - from) * (i * 1e-5));
  keep(sum);
}

template <double (*F)(double, double)>
void elementaryPairCalls(double xFrom, double xTo, double yFrom, double yTo) {
  double sum = 0;
  for (int i = 0; i < 100000; ++i) {
    const double t = i * 1e-5;
    const double u = (i % 317) * (1.0 / 317);
    sum += F(xFrom + (xTo - xFrom) * t, yFrom + (yTo - yFrom) * u);
  }
  keep(sum);
}

// 1e4 texts of fractional numbers, as cache keys write them.
void numberTexts() {
  std::size_t length = 0;
  for (int i = 0; i < 10000; ++i) length += num::numberToText(i * 0.37 + 1.0 / 3).size();
  keep(static_cast<double>(length));
}

}  // namespace

void keep(double value) { sink = sink + value; }

const std::vector<BenchCase>& benchCases() {
  static const std::vector<BenchCase> cases = {
      {"parity/evaluate-version", parityEvaluation},
      {"numeric/sin-1e5", [] { elementaryCalls<num::sin>(-10, 10); }},
      {"numeric/cos-1e5", [] { elementaryCalls<num::cos>(-10, 10); }},
      {"numeric/exp-1e5", [] { elementaryCalls<num::exp>(-20, 20); }},
      {"numeric/log-1e5", [] { elementaryCalls<num::log>(1e-3, 1e3); }},
      {"numeric/atan2-1e5", [] { elementaryPairCalls<num::atan2>(-10, 10, -10, 10); }},
      {"numeric/pow-1e5", [] { elementaryPairCalls<num::pow>(1e-3, 10, -5, 5); }},
      {"numeric/number-to-text-1e4", numberTexts},
  };
  return cases;
}

}  // namespace engine::bench
