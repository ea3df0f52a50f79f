// The compile corpus: projects every build must compile to identical plans
// (the parity test) and that the benchmark compiles. The cases live in
// compile_corpus.json (written by compile_corpus.py), which the page's
// tests import as well.
//
//   for (const CorpusCase& c : compileCorpus()) dispatchJob(c.payload);
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine::compile {

struct CorpusCase {
  std::string name;
  nlohmann::json payload;  // a "compile" job: project, options, snap
};

const std::vector<CorpusCase>& compileCorpus();

// The case's packed plan as the parity test compares it: every number
// written as the bits of its double, so builds agree only to the last bit;
// or {"error", "diagnostic"} when it does not compile.
nlohmann::json compiledPlanBits(const nlohmann::json& payload);

}  // namespace engine::compile
