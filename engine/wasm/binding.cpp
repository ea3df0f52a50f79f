// The engine's WebAssembly front door: thin embind functions over JSON text
// and typed arrays; every function that can fail answers the one reply of
// reply.h. web/engine/ wraps them under the same names.
#include <emscripten/bind.h>

#include <string>

#include "engine/bench/bench_corpus.h"
#include "engine/error_codes.h"
#include "engine/parity/parity.h"
#include "engine/version.h"

namespace {

std::string evaluateParityCase(const std::string& line) { return engine::parity::evaluateCase(line); }

// The names of the benchmark corpus, one per line.
std::string benchCaseNames() {
  std::string names;
  for (const auto& c : engine::bench::benchCases()) names += std::string(c.name) + "\n";
  return names;
}

// Runs a benchmark case `times` times; false when no case has that name.
bool runBenchCase(const std::string& name, int times) {
  for (const auto& c : engine::bench::benchCases()) {
    if (name == c.name) {
      for (int i = 0; i < times; ++i) c.run();
      return true;
    }
  }
  return false;
}

// The codes an error reply may carry, one per line (engine/error_codes.h).
std::string engineErrorCodes() {
  std::string codes;
  for (std::string_view c : engine::kErrorCodes) codes += std::string(c) + "\n";
  return codes;
}

}  // namespace

EMSCRIPTEN_BINDINGS(tessaline_engine) {
  emscripten::function("engineVersion", &engine::engineVersion);
  emscripten::function("engineErrorCodes", &engineErrorCodes);
  emscripten::function("evaluateParityCase", &evaluateParityCase);
  emscripten::function("benchCaseNames", &benchCaseNames);
  emscripten::function("runBenchCase", &runBenchCase);
}
